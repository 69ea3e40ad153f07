/*
 * Builds the login form that a share's server asks for and hands back what was typed: the
 * constructor lays out the server's message, the three fields and two check boxes, and the getters
 * read them after the dialog closes. Ticking the anonymous box greys out the fields, and the
 * remember box stays off wherever the secret store is missing.
 */
#include "explorer/tree/netlogindlg.h"

#include "platform/secretstore.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TNetLoginDlg::TNetLoginDlg(QWidget* owner, const QString& server, const QString& message,
                           bool retry)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("NetLoginDialog"));
    setWindowTitle(QStringLiteral("Anmelden an %1").arg(server));
    auto* layout = new QVBoxLayout(this);
    QString text = message.trimmed();
    // On a retry the failure notice goes above gio's own text, so the user sees why the dialog
    // came back.
    if (retry)
        text = QStringLiteral("Die Anmeldung ist fehlgeschlagen. Bitte Benutzer und Kennwort "
                              "prüfen.\n") +
               text;
    m_message = new QLabel(text, this);
    m_message->setWordWrap(true);
    // Plain text keeps any markup-like characters in the server's message from being rendered as
    // rich text.
    m_message->setTextFormat(Qt::PlainText);
    layout->addWidget(m_message);

    auto* form = new QFormLayout;
    m_user = new QLineEdit(this);
    m_domain = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Benutzer:"), m_user);
    form->addRow(QStringLiteral("&Domäne:"), m_domain);
    form->addRow(QStringLiteral("&Kennwort:"), m_password);
    layout->addLayout(form);

    m_anonymous = new QCheckBox(QStringLiteral("&anonym verbinden"), this);
    layout->addWidget(m_anonymous);
    m_remember = new QCheckBox(QStringLiteral("Kennwort &merken"), this);
    if (!platform::secretStoreAvailable()) {
        m_remember->setEnabled(false);
        m_remember->setToolTip(QStringLiteral("Auf diesem System gibt es keinen Schlüsselbund, "
                                              "der Kennwörter aufbewahrt (secret-tool fehlt)."));
    }
    layout->addWidget(m_remember);
    connect(m_anonymous, &QCheckBox::toggled, this, [this](bool anonymous) {
        m_user->setEnabled(!anonymous);
        m_domain->setEnabled(!anonymous);
        m_password->setEnabled(!anonymous);
        // Unticking anonymous re-enables the remember box only when a secret store exists, so the
        // disabled state set above survives the toggle.
        m_remember->setEnabled(!anonymous && platform::secretStoreAvailable());
    });

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&Verbinden"), QDialogButtonBox::AcceptRole)
        ->setDefault(true);
    buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    m_password->setFocus();
}

void TNetLoginDlg::SetUser(const QString& user)
{
    m_user->setText(user);
}

void TNetLoginDlg::SetDomain(const QString& domain)
{
    m_domain->setText(domain);
}

QString TNetLoginDlg::User() const
{
    return m_user->text().trimmed();
}

QString TNetLoginDlg::Domain() const
{
    return m_domain->text().trimmed();
}

QString TNetLoginDlg::Password() const
{
    // Unlike user and domain, the password is not trimmed, so leading or trailing spaces stay part
    // of it.
    return m_password->text();
}

bool TNetLoginDlg::Anonymous() const
{
    return m_anonymous->isChecked();
}

bool TNetLoginDlg::Remember() const
{
    // A disabled box answers false even if it was ticked before anonymous was chosen, so nothing
    // is remembered for a guest login or on a system without a secret store.
    return m_remember->isEnabled() && m_remember->isChecked();
}
