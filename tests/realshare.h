#pragma once

// The fixture of the tests against a real server: tests/net/realshare.sh starts it and
// names it in TOBRIN_REAL_* variables; without them the tests are skipped.
#include "platform/desktop.h"
#include "platform/netconnections.h"
#include "testenv.h"

#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

class RealShare : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_sftp = qEnvironmentVariable("TOBRIN_REAL_SFTP");
        if (m_sftp.isEmpty())
            GTEST_SKIP() << "no server: tests/net/realshare.sh runs these against one";
        m_srv = qEnvironmentVariable("TOBRIN_REAL_SRV");
        m_sshfs = qEnvironmentVariable("TOBRIN_REAL_SSHFS");
        m_silent = qEnvironmentVariable("TOBRIN_REAL_SILENT");
        m_smb = qEnvironmentVariable("TOBRIN_REAL_SMB");
        m_port = QUrl(m_sftp).port();
        m_user = QUrl(m_sftp).userName();
        m_runtime.emplace("XDG_RUNTIME_DIR", qgetenv("TOBRIN_REAL_RUNTIME"));
        m_config.emplace("XDG_CONFIG_HOME", m_tmp / "config");
    }
    void TearDown() override
    {
        // Nothing stays mounted for the next test.
        for (const platform::NetShare& s : platform::gvfsShares())
            platform::unmountNetworkShare(s.mountPoint);
    }

    TempDir m_tmp;
    std::optional<fixture::EnvVar> m_runtime, m_config;
    QString m_sftp, m_srv, m_sshfs, m_silent, m_smb, m_user;
    int m_port = 0;
};
