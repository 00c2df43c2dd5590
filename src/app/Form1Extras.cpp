#include "Form1.h"

#include "RecycleBin.h"
#include "SampleFiles.h"
#include "rebuild/PlayListRebuilder.h"
#include "trap/ErrorTrap.h"
#include "trap/MessageBoxes.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

void openInFileManager(const QString &folder)
{
    // A file URL goes to the desktop's handler as it is; nothing is parsed
    // by a shell. Whether it opened is not the program's concern.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void Form1::connectExtrasHandlers()
{
    connect(PushButton3, &QPushButton::clicked, this, &Form1::PushButton3_Click);
    connect(PushButton8, &QPushButton::clicked, this, &Form1::PushButton8_Click);
}

void Form1::PushButton8_Click()
{
    ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("PushButton8_Click"));
    auto selected = [this] {
        const int position = m_fileList.selectedPosition();
        if (position < 1)
            throw TrapError(TrapErrors::IndexOutOfBounds);
        return position;
    };

    int position = 0;
    QString path;
    trap.step(100, [&] {
        position = selected();
        path = m_fileList.item(position);
    });
    trap.step(102, [&] {
        if (position == 0)
            return; // nothing selected: nothing to move
        const RecycleBin::Result result = SendToRecycleBin(path, RecycleBin::ToTrash);
        if (!result.moved)
            m_boxes.message(RecycleBin::failureText(path, result.reason));
    });
    // The entry read at 100 goes, even if a box above let the selection move.
    trap.step(104, [&] {
        if (position == 0 || position > m_fileList.count())
            throw TrapError(TrapErrors::IndexOutOfBounds);
        m_fileList.removeAt(position);
    });
    // On as after "Next": the next section, "Stop Playing" and "Pause" (106 to 110).
    trap.step(106, [&] { PushButton7_Click(); });
}

void Form1::PushButton3_Click()
{
    ErrorTrap trap(m_boxes, QStringLiteral("Form1"), QStringLiteral("PushButton3_Click"));
    trap.step(100, [&] {
        LoadSampleFiles(m_fileList, m_settings, m_boxes, m_services.programFolder, m_services.openFolder);
    });
    trap.step(110, [&] { m_rebuilder->CorrelateListviewsWrapper(); });
}
