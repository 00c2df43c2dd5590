/*
 * Shows each box as a QMessageBox over the parent window. The error, message and question boxes
 * wait in exec until closed, while the notice shows without blocking and deletes itself when
 * closed. Every text passes through forDisplay first.
 */
#include "QtMessageBoxes.h"

#include <QMessageBox>

QString QtMessageBoxes::forDisplay(const QString &text)
{
    QString t = text;
    // CR LF is replaced first, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void QtMessageBoxes::showErrorBox(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, QLatin1String(ErrorCaption), forDisplay(text), QMessageBox::Ok, m_parent);
    box.exec();
}

void QtMessageBoxes::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QLatin1String(ApplicationTitle), forDisplay(text), QMessageBox::Ok, m_parent);
    box.exec();
}

void QtMessageBoxes::showNotice(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, QLatin1String(ApplicationTitle), forDisplay(text), QMessageBox::Ok,
                                m_parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

bool QtMessageBoxes::askQuestion(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, QLatin1String(ApplicationTitle), forDisplay(text),
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    // Closing the box any way other than Yes counts as No.
    return box.exec() == QMessageBox::Yes;
}
