#include "ProminentButton.h"

#include "AppLook.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QEvent>

namespace velorin::app {

ProminentButton::ProminentButton(QString iconName, const QString &text, QWidget *parent)
    : QPushButton(text, parent)
    , m_iconName(std::move(iconName))
{
    setFont(velorin::look::systemFont(14, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    applyLook();
}

void ProminentButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyLook();
}

void ProminentButton::applyLook()
{
    const QColor accent = velorin::look::accentColor(palette());
    const QColor text = velorin::look::onAccentColor(palette());
    setIcon(appLook::icon(m_iconName, text, 18, devicePixelRatioF()));
    // A style sheet is the one way to fill a push button with a colour on
    // every widget style. Setting it sends StyleChange, so guard the echo.
    // With the keyboard on it, a ring in the text's colour inside the fill
    // (the padding gives way to it, so the button keeps its size).
    const QString sheet = QStringLiteral("QPushButton { background-color: %1; color: %2; border: none;"
                                         " border-radius: 7px; padding: 10px 24px; }"
                                         "QPushButton:hover { background-color: %3; }"
                                         "QPushButton:pressed { background-color: %4; }"
                                         "QPushButton:focus { border: 2px solid %2; padding: 8px 22px; }")
                              .arg(accent.name(), text.name(), accent.lighter(110).name(), accent.darker(115).name());
    if (styleSheet() != sheet)
        setStyleSheet(sheet);
}

} // namespace velorin::app
