/*
 * Each of the three waiting boxes is wrapped in a guard that counts it open until its show call
 * returns or throws, so isShowing stays true through nested boxes.
 */
#include "trap/MessageBoxes.h"

class OpenBoxGuard
{
public:
    explicit OpenBoxGuard(MessageBoxes &boxes)
        : m_boxes(boxes)
    {
        ++m_boxes.m_open;
    }
    ~OpenBoxGuard() { --m_boxes.m_open; }
    OpenBoxGuard(const OpenBoxGuard &) = delete;
    OpenBoxGuard &operator=(const OpenBoxGuard &) = delete;

private:
    MessageBoxes &m_boxes;
};

void MessageBoxes::errorBox(const QString &text)
{
    OpenBoxGuard guard(*this);
    showErrorBox(text);
}

void MessageBoxes::message(const QString &text)
{
    OpenBoxGuard guard(*this);
    showMessage(text);
}

bool MessageBoxes::question(const QString &text)
{
    OpenBoxGuard guard(*this);
    return askQuestion(text);
}
