#include "ShadowRenderer.h"

#include "model/Color.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>

#include <array>
#include <cmath>
#include <vector>

namespace velorin::pickers::ShadowRenderer {

namespace {

constexpr QSizeF boxSize(90, 50);
constexpr qreal boxRadius = 6;

// The widths of three box blurs that together approach a Gaussian of
// deviation sigma (all odd, so each box has a centre).
std::array<int, 3> boxWidths(double sigma)
{
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
    const int lowerCount = static_cast<int>(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < 3; ++i)
        widths[i] = i < lowerCount ? lower : upper;
    return widths;
}

// A plane of coverage values, 0...1, row by row.
struct Plane
{
    int width = 0;
    int height = 0;
    std::vector<float> values;

    // Keeps the storage of an earlier size; the values are left as they are.
    void resize(int newWidth, int newHeight)
    {
        width = newWidth;
        height = newHeight;
        values.resize(static_cast<size_t>(width) * height);
    }

    float *line(int y) { return values.data() + static_cast<size_t>(y) * width; }
    const float *line(int y) const { return values.data() + static_cast<size_t>(y) * width; }
};

// One box blur of radius r along each row (the window is cut off at the
// ends, what lies outside counting as 0).
void blurRows(const Plane &source, Plane &target, int radius)
{
    const float scale = 1.0f / float(2 * radius + 1);
    const int width = source.width;
    for (int y = 0; y < source.height; ++y) {
        const float *in = source.line(y);
        float *out = target.line(y);
        float sum = 0;
        for (int i = 0; i < std::min(radius, width); ++i)
            sum += in[i];
        for (int x = 0; x < width; ++x) {
            if (x + radius < width)
                sum += in[x + radius];
            if (x - radius - 1 >= 0)
                sum -= in[x - radius - 1];
            out[x] = sum * scale;
        }
    }
}

// The same down each column, walking the rows in order with one running sum
// per column, so memory is read line by line.
void blurColumns(const Plane &source, Plane &target, std::vector<float> &sums, int radius)
{
    const float scale = 1.0f / float(2 * radius + 1);
    const int width = source.width;
    const int height = source.height;
    sums.assign(static_cast<size_t>(width), 0.0f);
    float *sum = sums.data();
    for (int y = 0; y < std::min(radius, height); ++y) {
        const float *in = source.line(y);
        for (int x = 0; x < width; ++x)
            sum[x] += in[x];
    }
    for (int y = 0; y < height; ++y) {
        if (y + radius < height) {
            const float *entering = source.line(y + radius);
            for (int x = 0; x < width; ++x)
                sum[x] += entering[x];
        }
        if (y - radius - 1 >= 0) {
            const float *leaving = source.line(y - radius - 1);
            for (int x = 0; x < width; ++x)
                sum[x] -= leaving[x];
        }
        float *out = target.line(y);
        for (int x = 0; x < width; ++x)
            out[x] = sum[x] * scale;
    }
}

// The buffers of one preview drawing, reused from layer to layer: the
// planes are large enough that allocating them per layer costs more than
// the blur.
struct Workspace
{
    Plane alpha;
    Plane small;
    Plane scratch;
    Plane coverage;
    std::vector<float> sums;
};

void blur(Plane &plane, double sigma, Plane &scratch, std::vector<float> &sums)
{
    if (sigma < 0.3)
        return;
    scratch.resize(plane.width, plane.height);
    for (const int boxWidth : boxWidths(sigma)) {
        const int radius = (boxWidth - 1) / 2;
        blurRows(plane, scratch, radius);
        blurColumns(scratch, plane, sums, radius);
    }
}

// The mean of each factor × factor block (outside the plane counts as 0).
// Rows are added first, whole lines at a time, then each block of the sum.
void downsample(const Plane &plane, int factor, Plane &small, std::vector<float> &rowSum)
{
    small.resize((plane.width + factor - 1) / factor, (plane.height + factor - 1) / factor);
    const float scale = 1.0f / float(factor * factor);
    rowSum.resize(static_cast<size_t>(small.width) * factor);
    float *sum = rowSum.data();
    for (int smallY = 0; smallY < small.height; ++smallY) {
        std::fill(rowSum.begin(), rowSum.end(), 0.0f);
        const int lastY = std::min(plane.height, (smallY + 1) * factor);
        for (int y = smallY * factor; y < lastY; ++y) {
            const float *in = plane.line(y);
            for (int x = 0; x < plane.width; ++x)
                sum[x] += in[x];
        }
        float *out = small.line(smallY);
        for (int smallX = 0; smallX < small.width; ++smallX) {
            float block = 0;
            for (int i = 0; i < factor; ++i)
                block += sum[smallX * factor + i];
            out[smallX] = block * scale;
        }
    }
}

// Back to width × height by bilinear interpolation between block centres:
// first along the few small rows (the lookups), then between two widened
// rows for every output line (plain arithmetic on whole lines).
void upsample(const Plane &small, int factor, int width, int height, Plane &wide, Plane &plane)
{
    struct Sample
    {
        int low;
        int high;
        float weight; // of high
    };
    const auto samples = [factor](int count, int smallCount) {
        std::vector<Sample> table(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            const float position = (float(i) + 0.5f) / float(factor) - 0.5f;
            const int low = int(std::floor(position));
            const float weight = position - float(low);
            table[static_cast<size_t>(i)] = {std::clamp(low, 0, smallCount - 1), std::clamp(low + 1, 0, smallCount - 1),
                                             weight};
        }
        return table;
    };
    const std::vector<Sample> columns = samples(width, small.width);
    const std::vector<Sample> rows = samples(height, small.height);

    wide.resize(width, small.height);
    for (int y = 0; y < small.height; ++y) {
        const float *in = small.line(y);
        float *out = wide.line(y);
        for (int x = 0; x < width; ++x) {
            const Sample &column = columns[static_cast<size_t>(x)];
            out[x] = in[column.low] + (in[column.high] - in[column.low]) * column.weight;
        }
    }
    plane.resize(width, height);
    for (int y = 0; y < height; ++y) {
        const Sample &row = rows[static_cast<size_t>(y)];
        const float *upper = wide.line(row.low);
        const float *lower = wide.line(row.high);
        const float weight = row.weight;
        float *out = plane.line(y);
        for (int x = 0; x < width; ++x)
            out[x] = upper[x] + (lower[x] - upper[x]) * weight;
    }
}

// The alpha of image, blurred. A wide blur is computed on a smaller copy and
// scaled back up: at that width it loses nothing the eye sees, and the
// preview stays within a frame while a number is dragged.
const Plane &blurredAlpha(const QImage &image, double sigma, Workspace &work)
{
    Plane &alpha = work.alpha;
    alpha.resize(image.width(), image.height());
    for (int y = 0; y < alpha.height; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        float *out = alpha.line(y);
        for (int x = 0; x < alpha.width; ++x)
            out[x] = float(qAlpha(in[x])) * (1.0f / 255.0f);
    }
    const int factor = std::clamp(static_cast<int>(sigma / 4.0), 1, 8);
    if (factor == 1) {
        blur(alpha, sigma, work.scratch, work.sums);
        return alpha;
    }
    downsample(alpha, factor, work.small, work.sums);
    blur(work.small, sigma / factor, work.scratch, work.sums);
    upsample(work.small, factor, alpha.width, alpha.height, work.scratch, work.coverage);
    return work.coverage;
}

// Puts the shadow of everything drawn so far under it.
void addShadow(QImage &image, const ShadowSpec &shadow, qreal devicePixelRatio, Workspace &work)
{
    // Past a few image sizes a wider blur only thins the shadow out further;
    // the cap keeps the box widths in range for huge blur values.
    const double largest = 4.0 * std::max(image.width(), image.height());
    const double sigma = std::min(std::max(0.0, shadow.blur / 2.0) * devicePixelRatio, largest);
    const Plane &alpha = blurredAlpha(image, sigma, work);
    const QColor color = layerColor(shadow);
    // Premultiplied colour, 0...255.
    const float colorAlpha = float(color.alphaF());
    const float red = float(color.redF()) * colorAlpha * 255.0f;
    const float green = float(color.greenF()) * colorAlpha * 255.0f;
    const float blue = float(color.blueF()) * colorAlpha * 255.0f;
    const float alphaScale = colorAlpha * 255.0f;

    const auto shift = [devicePixelRatio](double offset) {
        const double pixels = offset * devicePixelRatio;
        // Offsets far past the image move the shadow out of it entirely.
        return static_cast<int>(std::lround(std::clamp(pixels, -1e6, 1e6)));
    };
    const int dx = shift(shadow.offsetX);
    const int dy = shift(shadow.offsetY);
    const int width = image.width();
    const int height = image.height();
    const int firstX = std::max(0, dx);
    const int endX = std::min(width, width + dx);
    const auto add = [](int channel, float amount) { return std::min(255, channel + static_cast<int>(amount + 0.5f)); };
    for (int y = std::max(0, dy); y < std::min(height, height + dy); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const float *coverage = alpha.line(y - dy);
        for (int x = firstX; x < endX; ++x) {
            const QRgb below = line[x];
            const int belowAlpha = qAlpha(below);
            // Shadow goes only where the picture so far lets light through.
            const float share = coverage[x - dx] * float(255 - belowAlpha) * (1.0f / 255.0f);
            if (share <= 0.0f)
                continue;
            line[x] = qRgba(add(qRed(below), red * share), add(qGreen(below), green * share),
                            add(qBlue(below), blue * share), add(belowAlpha, alphaScale * share));
        }
    }
}

void paintBase(QImage &image, Form form, QSize size, const Style &style)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(size));
    if (form == Form::Box) {
        QRectF box(QPointF(0, 0), boxSize);
        box.moveCenter(area.center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.boxFill);
        painter.drawRoundedRect(box, boxRadius, boxRadius);
        painter.setPen(QPen(style.boxBorder, 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), boxRadius - 0.25, boxRadius - 0.25);
    } else {
        painter.setPen(style.textColor);
        painter.setFont(style.textFont);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Aa"));
    }
}

} // namespace

QColor layerColor(const ShadowSpec &shadow)
{
    if (const std::optional<model::Color> color = model::Color::fromCssString(shadow.color))
        return color->toQColor();
    return QColor::fromRgbF(0, 0, 0, 0.25);
}

QImage render(const QList<ShadowSpec> &shadows, bool supportsInset, Form form, QSize size, qreal devicePixelRatio,
              const Style &style)
{
    const QSize pixels(qCeil(size.width() * devicePixelRatio), qCeil(size.height() * devicePixelRatio));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    paintBase(image, form, size, style);
    // Kept from drawing to drawing (per thread, as render may run on any):
    // while a number is dragged every frame has the same size.
    thread_local Workspace work;
    for (const ShadowSpec &shadow : shadows) {
        if (form == Form::Box && supportsInset && shadow.inset)
            continue;
        addShadow(image, shadow, devicePixelRatio, work);
    }
    return image;
}

} // namespace velorin::pickers::ShadowRenderer
