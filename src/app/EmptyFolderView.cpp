/*
 * Builds the screen for a folder without stylesheets and keeps its sentence and colours current.
 * The buttons only call the workspace and change nothing here themselves; the text follows the
 * workspace's changed signal, which ContentView also uses to decide which screen shows. Colours
 * take a separate path through applyLook(), which reads them from the palette and leaves text and
 * layout alone.
 */
#include "EmptyFolderView.h"

#include "AppLook.h"
#include "ProminentButton.h"
#include "ScreenHeading.h"
#include "workspace/Workspace.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velorin::app {

EmptyFolderView::EmptyFolderView(workspace::Workspace *workspace, QWidget *parent)
    : ThemedWidget(parent)
    , m_workspace(workspace)
{
    setObjectName(QStringLiteral("emptyFolderView"));
    const ScreenHeading parts = makeScreenHeading(this, tr("No CSS Files"));
    QVBoxLayout *column = parts.column;
    QVBoxLayout *heading = parts.heading;
    m_mark = parts.mark;
    parts.title->setObjectName(QStringLiteral("title"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setFont(velorin::look::systemFont(15));
    m_message->setTextFormat(Qt::PlainText); // the folder name is never markup
    m_message->setAlignment(Qt::AlignHCenter);
    m_message->setWordWrap(true);
    heading->addWidget(m_message);
    column->addLayout(heading);
    column->addSpacing(44);

    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(12);
    m_newFileButton = new ProminentButton(QStringLiteral("doc-badge-plus"), tr("New CSS File"), this);
    m_newFileButton->setObjectName(QStringLiteral("newFileButton"));
    connect(m_newFileButton, &QPushButton::clicked, this, [this] { m_workspace->createNewFile(); });
    buttons->addWidget(m_newFileButton, 0, Qt::AlignHCenter);
    m_openDifferentFolderButton = new QPushButton(tr("Open Different Folder…"), this);
    m_openDifferentFolderButton->setObjectName(QStringLiteral("openDifferentFolderButton"));
    m_openDifferentFolderButton->setFlat(true);
    m_openDifferentFolderButton->setCursor(Qt::PointingHandCursor);
    m_openDifferentFolderButton->setFont(velorin::look::systemFont(13));
    connect(m_openDifferentFolderButton, &QPushButton::clicked, this, [this] { m_workspace->openFolderPanel(); });
    buttons->addWidget(m_openDifferentFolderButton, 0, Qt::AlignHCenter);
    column->addLayout(buttons);
    column->addStretch(1);

    connect(m_workspace, &workspace::Workspace::changed, this, &EmptyFolderView::updateMessage);
    // The signal reports later changes only, so the first text is set by hand. lookReady() stays
    // last because applyLook() dereferences the mark, the message and the flat button, which must
    // exist by then.
    updateMessage();
    lookReady();
}

void EmptyFolderView::updateMessage()
{
    // A missing folder is tested first; otherwise it would be reported as merely having no CSS
    // files.
    const QString text = m_workspace->isFolderMissing()
        ? tr("\"%1\" is no longer there: another application moved, renamed or deleted it.")
              .arg(m_workspace->folderName())
        : tr("\"%1\" doesn't contain any CSS files.").arg(m_workspace->folderName());
    // Leaves the label untouched when a workspace change did not alter the wording.
    if (m_message->text() != text)
        m_message->setText(text);
}

void EmptyFolderView::applyLook()
{
    // Black only supplies an opaque shape, which the gradient then recolours. Passing the widget's
    // pixel ratio keeps the 48-unit mark sharp on scaled displays.
    QPixmap mark = appLook::icon(u"doc-badge-plus", Qt::black, 48, devicePixelRatioF());
    appLook::applyMarkGradient(mark, velorin::look::accentColor(palette()));
    m_mark->setPixmap(mark);

    const QColor secondary = velorin::look::secondaryTextColor(palette());
    appLook::setColor(m_message, QPalette::WindowText, secondary);
    // A flat button draws its text in ButtonText.
    appLook::setColor(m_openDifferentFolderButton, QPalette::ButtonText, secondary);
}

} // namespace velorin::app
