#include "TextFields.h"

#include "ShownText.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace velorin::look {

void holdWholeText(QLineEdit *field)
{
    field->setMaxLength(std::numeric_limits<int>::max());
}

void selectWholeText(QLineEdit *field)
{
    field->setSelection(0, int(field->text().size()));
}

namespace {

constexpr int refusalShownMs = 8000;
constexpr int maximumTipWidth = 420;

// A tip that, unlike QToolTip's, outlasts the release of the key or button
// whose press caused the refusal.
class RefusalTip : public QLabel
{
public:
    // Owned by parent's window, so it goes with it.
    RefusalTip(const QString &why, QWidget *parent)
        : QLabel(why, parent->window(), Qt::ToolTip | Qt::FramelessWindowHint)
    {
        setObjectName(QStringLiteral("refusalTip"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setPalette(QToolTip::palette());
        setFont(QToolTip::font());
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        setMargin(6);
        setWordWrap(true);
        // One line where it fits, else lines of a readable width.
        const int frame = 2 * margin() + 2 * frameWidth() + 2;
        setFixedWidth(std::min(maximumTipWidth, fontMetrics().horizontalAdvance(why) + frame));
        setAccessibleName(why);
        qApp->installEventFilter(this);
        QTimer::singleShot(refusalShownMs, this, &QWidget::close);
        // The key or click that caused the refusal is still being handed
        // on (a line edit passes Return up to its parents): only a later
        // one closes the tip.
        QTimer::singleShot(0, this, [this] { m_armed = true; });
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!m_armed)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            close();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool m_armed = false;
};

QPointer<QWidget> &refusalTip()
{
    static QPointer<QWidget> tip;
    return tip;
}

} // namespace

void showRefusal(QWidget *near, const QString &why)
{
    QApplication::beep();
    if (QWidget *old = refusalTip())
        old->close();
    QWidget *shown = near;
    while (shown && !shown->isVisible() && !shown->isWindow())
        shown = shown->parentWidget();
    if (!shown || !shown->isVisible())
        return;
    auto *tip = new RefusalTip(why, shown);
    tip->adjustSize();
    // Under the field, also where it was a moment ago (a hidden widget keeps
    // its place), unless what still shows lies elsewhere: then inside its top.
    QPoint at = near->mapToGlobal(QPoint(0, near->height() + 2));
    if (shown != near && !QRect(shown->mapToGlobal(QPoint(0, 0)), shown->size()).contains(at))
        at = shown->mapToGlobal(QPoint(0, 2));
    tip->move(at);
    tip->show();
    refusalTip() = tip;
}

QWidget *shownRefusal()
{
    QWidget *tip = refusalTip();
    return tip && tip->isVisible() ? tip : nullptr;
}

namespace {

// subject as a reason names it: quoted, on one line, a few words at most.
QString quotedSubject(const QString &subject)
{
    constexpr qsizetype longest = 40;
    QString shown = shownLine(QStringView(subject).left(longest + 1)).trimmed();
    if (shown.size() > longest)
        shown = shown.left(longest - 1).trimmed() + u'\u2026';
    return u'\u201c' + shown + u'\u201d';
}

} // namespace

QString structureRefusal(const QString &subject)
{
    if (subject.isEmpty())
        return QCoreApplication::translate(
            "velorin::look",
            "Not changed: a brace, a \u201c;\u201d, or a comment, string or escape left open would "
            "change how the stylesheet reads.");
    return QCoreApplication::translate("velorin::look",
                                       "%1 not changed: a brace, a \u201c;\u201d, or a comment, string or escape "
                                       "left open would change how the stylesheet reads.")
        .arg(quotedSubject(subject));
}

QString blankRefusal(const QString &subject)
{
    if (subject.isEmpty())
        return QCoreApplication::translate("velorin::look", "Not changed: a declaration needs a name and a value.");
    return QCoreApplication::translate("velorin::look", "%1 not changed: a declaration needs a name and a value.")
        .arg(quotedSubject(subject));
}

} // namespace velorin::look
