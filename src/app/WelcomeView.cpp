/*
 * Builds the start screen and opens the folder the user picks from it. The constructor creates the
 * labels once and notes the ones that depend on the palette in m_mark, m_featureIcons and
 * m_secondaryLabels; applyLook() then draws or colours them, first through lookReady() and again
 * on later palette changes. A click on the button goes through the main queue to chooseFolder(),
 * which closes the workspace's current folder, if there is one, before it opens the new one.
 */
#include "WelcomeView.h"

#include "AppLook.h"
#include "ScreenHeading.h"
#include "ProminentButton.h"
#include "platform/Alerts.h"
#include "platform/MainQueue.h"
#include "workspace/Workspace.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velorin::app {

namespace {

// Static text of one row. The strings are kept untranslated, since the table is built at compile
// time, before a translator can be installed.
struct Feature
{
    const char *icon;
    const char *title;
    const char *detail;
};

// QT_TRANSLATE_NOOP only marks a string for extraction; the constructor's tr() looks it up. The
// context written here must stay the full class name, or that lookup finds nothing and shows the
// English text.
constexpr Feature features[] = {
    {"rectangle-3-group", QT_TRANSLATE_NOOP("velorin::app::WelcomeView", "Rulesets as nodes"),
     QT_TRANSLATE_NOOP("velorin::app::WelcomeView",
                       "Every CSS ruleset becomes a card. Scan your styles at a glance instead of hunting "
                       "through raw text.")},
    {"slider-horizontal-3", QT_TRANSLATE_NOOP("velorin::app::WelcomeView", "Visual property editing"),
     QT_TRANSLATE_NOOP("velorin::app::WelcomeView",
                       "Edit colors, typography, and spacing with dedicated controls. Autocomplete keeps "
                       "you on spec.")},
    {"curlybraces", QT_TRANSLATE_NOOP("velorin::app::WelcomeView", "Variables resolved live"),
     QT_TRANSLATE_NOOP("velorin::app::WelcomeView",
                       "CSS custom properties are substituted in real time so you always see the true "
                       "computed value.")},
};

// The feature list grows with the window up to this width, and no further.
constexpr int featureListMaximumWidth = 380;

} // namespace

WelcomeView::WelcomeView(workspace::Workspace *workspace, QWidget *parent)
    : ThemedWidget(parent)
    , m_workspace(workspace)
{
    setObjectName(QStringLiteral("welcomeView"));
    const ScreenHeading parts = makeScreenHeading(this, tr("Velorin"));
    QVBoxLayout *column = parts.column;
    QVBoxLayout *heading = parts.heading;
    m_mark = parts.mark;
    parts.title->setObjectName(QStringLiteral("productName"));
    auto *tagline = new QLabel(tr("A visual workspace for your stylesheets."), this);
    tagline->setObjectName(QStringLiteral("tagline"));
    tagline->setFont(velorin::look::systemFont(15));
    m_secondaryLabels.append(tagline);
    heading->addWidget(tagline, 0, Qt::AlignHCenter);
    column->addLayout(heading);
    column->addSpacing(48);

    auto *featureList = new QWidget(this);
    featureList->setObjectName(QStringLiteral("featureList"));
    featureList->setMaximumWidth(featureListMaximumWidth);
    auto *rows = new QVBoxLayout(featureList);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(20);
    for (const Feature &feature : features) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        auto *icon = new QLabel(featureList);
        // The name stays on the label because the pixmap depends on the accent colour: applyLook()
        // reads it back to draw the icon anew.
        icon->setProperty("iconName", QString::fromLatin1(feature.icon));
        icon->setFixedWidth(28);
        icon->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        icon->setContentsMargins(0, 1, 0, 0);
        m_featureIcons.append(icon);
        row->addWidget(icon, 0, Qt::AlignTop);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(tr(feature.title), featureList);
        title->setObjectName(QStringLiteral("featureTitle"));
        title->setFont(velorin::look::systemFont(13, QFont::DemiBold));
        texts->addWidget(title);
        auto *detail = new QLabel(tr(feature.detail), featureList);
        detail->setObjectName(QStringLiteral("featureDetail"));
        detail->setFont(velorin::look::systemFont(12));
        detail->setWordWrap(true);
        m_secondaryLabels.append(detail);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        rows->addLayout(row);
    }
    // Centred by stretches rather than by alignment, which would keep the
    // wrapped details from getting the height they need.
    auto *centred = new QHBoxLayout;
    // The list takes the width first, having the only stretch factor; what exceeds its maximum
    // goes to the two sides. With 600 to share, the list gets 380 and each side about 110.
    centred->addStretch(0);
    centred->addWidget(featureList, 1);
    centred->addStretch(0);
    column->addLayout(centred);
    column->addSpacing(44);

    m_openFolderButton = new ProminentButton(QStringLiteral("folder-badge-plus"), tr("Open Folder…"), this);
    m_openFolderButton->setObjectName(QStringLiteral("openFolderButton"));
    connect(m_openFolderButton, &QPushButton::clicked, this,
            [this] { platform::postToMain(this, [this] { chooseFolder(); }); });
    column->addWidget(m_openFolderButton, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Must come last: it calls applyLook(), which uses m_mark and both label lists filled above. A
    // label added to them later would stay uncoloured until the next palette change.
    lookReady();
}

void WelcomeView::applyLook()
{
    const QColor accent = velorin::look::accentColor(palette());
    const qreal ratio = devicePixelRatioF();

    // The mark is text filled with a gradient, drawn once into a pixmap.
    const QFont markFont = velorin::look::monospaceFont(56, QFont::Thin);
    const QString markText = QStringLiteral("{}");
    const QFontMetrics metrics(markFont);
    const QSize size(metrics.horizontalAdvance(markText) + 4, metrics.height());
    // The pixmap is sized in device pixels but drawn in logical ones: at ratio 2, a 60 by 70 mark
    // gets 120 by 140 pixels, and the painter still works in 60 by 70 once the ratio is set.
    QPixmap mark(size * ratio);
    mark.setDevicePixelRatio(ratio);
    mark.fill(Qt::transparent);
    {
        // The braces end this painter before the pixmap is handed on for the gradient, as a paint
        // device takes one painter at a time.
        QPainter painter(&mark);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(markFont);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, markText);
    }
    appLook::applyMarkGradient(mark, accent);
    m_mark->setPixmap(mark);

    for (QLabel *icon : std::as_const(m_featureIcons))
        icon->setPixmap(appLook::icon(icon->property("iconName").toString(), accent, 18, ratio));

    const QColor secondary = velorin::look::secondaryTextColor(palette());
    for (QLabel *label : std::as_const(m_secondaryLabels))
        appLook::setColor(label, QPalette::WindowText, secondary);
}

void WelcomeView::chooseFolder()
{
    platform::Alerts *alerts = platform::Alerts::current();
    if (!alerts)
        return;
    platform::FolderPanelRequest request = workspace::Workspace::folderPanelRequest();
    request.window = window();
    // The chooser runs its own event loop, in which this view may be deleted. The pointer is
    // therefore tested before any member is used again.
    const QPointer<WelcomeView> self(this);
    const std::optional<QUrl> folder = alerts->chooseFolder(request);
    if (!self || !folder)
        return;
    // Without a folder there is nothing to close, and the chosen one opens directly.
    if (m_workspace->folderUrl()) {
        // Opening another folder drops this one's files; closing it first
        // asks about their unsaved edits, as closing the project does.
        m_workspace->closeProject();
        // A folder that is still set means the close did not go through, so the old project stays
        // and the choice is dropped. The view is tested first, because the close may ask the user
        // something and the view may be gone by then; reading m_workspace would then touch a
        // deleted object.
        if (!self || m_workspace->folderUrl())
            return;
    }
    m_workspace->openFolder(*folder);
}

} // namespace velorin::app
