#include "ColorPanelObserver.h"

#include "ColorPanel.h"

#include "model/Color.h"

#include <QColorDialog>

#include <optional>

namespace velorin::pickers {

ColorPanelObserver::ColorPanelObserver(QObject *parent)
    : QObject(parent)
    , m_panel(ColorPanel::attach())
{
}

ColorPanelObserver::~ColorPanelObserver()
{
    // The picker is going away mid-session: commit what the panel set, so
    // no live change is left without its commit, and close the panel,
    // which no longer writes anywhere.
    if (m_panel->m_owner == this) {
        m_panel->m_owner = nullptr;
        sessionEnded();
        if (m_panel->m_dialog)
            m_panel->m_dialog->hide();
    }
    m_panel->detach();
}

void ColorPanelObserver::open(const QString &initialHex)
{
    m_currentHex = initialHex;
    std::optional<QColor> color;
    if (const std::optional<model::Color> parsed = model::Color::fromCssString(initialHex))
        color = parsed->toQColor();
    m_panel->open(this, color);
    m_open = true;
}

void ColorPanelObserver::end()
{
    if (m_panel->m_owner != this)
        return;
    m_panel->close(this); // its hide no longer finds an owner
    sessionEnded();
}

void ColorPanelObserver::colorChanged(const QColor &color)
{
    if (!m_open)
        return;
    m_currentHex = model::Color::fromQColor(color).cssHexString();
    // Copies: the call may remove the picker, and this observer with it.
    const auto change = onChange;
    const QString text = m_currentHex;
    if (change)
        change(text);
}

void ColorPanelObserver::sessionEnded()
{
    if (!m_open)
        return;
    m_open = false;
    const auto close = onClose; // the call may remove this observer
    const QString text = m_currentHex;
    if (close)
        close(text);
}

} // namespace velorin::pickers
