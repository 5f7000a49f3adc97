#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace velorin::pickers {

class ColorPanel;

// One picker's side of the colour panel. open() starts a session: the panel
// shows the given colour and, from then on, reports each colour the user
// sets through onChange as upper-case hex text (the starting colour is not
// reported). The session ends when the panel closes, when another picker
// opens it, or when this observer goes away (its picker was removed); each
// way, onClose gets the last reported text, or the starting text when none
// was reported, exactly once.
class ColorPanelObserver : public QObject
{
    Q_OBJECT

public:
    explicit ColorPanelObserver(QObject *parent = nullptr);
    ~ColorPanelObserver() override;

    std::function<void(const QString &)> onChange;
    std::function<void(const QString &)> onClose;

    bool isOpen() const { return m_open; }
    const QString &currentHex() const { return m_currentHex; }

    // Starts a session with text, which need not be a colour (the panel then
    // keeps the colour it has).
    void open(const QString &initialHex);
    // Ends this observer's session, if it has one, as a closing panel would,
    // and closes the panel.
    void end();

private:
    friend class ColorPanel;

    void colorChanged(const QColor &color);
    // The session is over: isOpen becomes false and onClose runs.
    void sessionEnded();

    ColorPanel *m_panel = nullptr; // not owned; kept alive by this observer
    bool m_open = false;
    QString m_currentHex;
};

} // namespace velorin::pickers
