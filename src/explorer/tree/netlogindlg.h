#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// Asks for the login to a network share when the server wants one: user, domain and
// password, or a guest login ("anonym verbinden"); "Kennwort merken" keeps the
// password in the desktop's secret store and is offered only where there is one.
class TNetLoginDlg : public QDialog
{
    Q_OBJECT
public:
    // message is the server's question (gio's text); retry says the last login failed.
    TNetLoginDlg(QWidget* owner, const QString& server, const QString& message, bool retry);

    void SetUser(const QString& user);
    void SetDomain(const QString& domain);

    QString User() const;
    QString Domain() const;
    QString Password() const;
    bool Anonymous() const;
    bool Remember() const;

    QLineEdit* UserEdit() const { return m_user; }
    QLineEdit* DomainEdit() const { return m_domain; }
    QLineEdit* PasswordEdit() const { return m_password; }
    QCheckBox* AnonymousBox() const { return m_anonymous; }
    QCheckBox* RememberBox() const { return m_remember; }
    QLabel* MessageLabel() const { return m_message; }

private:
    QLabel* m_message;
    QLineEdit* m_user;
    QLineEdit* m_domain;
    QLineEdit* m_password;
    QCheckBox* m_anonymous;
    QCheckBox* m_remember;
};
