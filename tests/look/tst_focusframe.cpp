#include "look/Contrast.h"
#include "look/FocusFrameStyle.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>
#include <QTest>

using namespace velorin;

namespace {

// The strongest contrast against background among the pixels the style
// paints for the keyboard's frame, on a field of background.
double frameContrast(const QStyle &style, const QColor &background, bool keyboard)
{
    QImage image(60, 30, QImage::Format_ARGB32);
    image.fill(background);
    QStyleOptionFocusRect option;
    option.rect = image.rect().adjusted(4, 4, -4, -4);
    option.state = QStyle::State_HasFocus | QStyle::State_Enabled;
    if (keyboard)
        option.state |= QStyle::State_KeyboardFocusChange;
    option.palette = QApplication::palette();
    option.palette.setColor(QPalette::Window, background);
    option.backgroundColor = background;
    {
        QPainter painter(&image);
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter);
    }
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            strongest = std::max(strongest, look::contrastRatio(image.pixelColor(x, y), background));
    }
    return strongest;
}

} // namespace

// The frame that marks the keyboard's widget stands out from what is behind
// it, on light and dark backgrounds, and is drawn for the keyboard only.
class tst_FocusFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void standsOut_data();
    void standsOut();
};

void tst_FocusFrame::standsOut_data()
{
    QTest::addColumn<QColor>("background");
    QTest::newRow("light") << QColor(Qt::white);
    QTest::newRow("dark") << QColor(30, 30, 30);
    QTest::newRow("highlight-like") << QColor(48, 140, 198);
}

void tst_FocusFrame::standsOut()
{
    QFETCH(QColor, background);
    look::FocusFrameStyle style(QStyleFactory::create(u"Fusion"_qs));
    QVERIFY(frameContrast(style, background, true) >= look::glyphContrast);
    QCOMPARE(frameContrast(style, background, false), 1.0);
}

QTEST_MAIN(tst_FocusFrame)
#include "tst_focusframe.moc"
