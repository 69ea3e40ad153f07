#pragma once

// A transfer's hooks for tests in which every line must go through: a failed line is a
// test failure, named with its reason.
#include "core/transferengine.h"

#include <gtest/gtest.h>

struct EveryLineHooks : TransferHooks
{
    void lineFailed(int, const QString& line, const QString& reason) override
    {
        ADD_FAILURE() << qPrintable(line) << ": " << qPrintable(reason);
    }
};
