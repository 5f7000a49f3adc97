// The shadow editor's preview, redrawn as it is while a number is stepped
// or dragged: eight layers with a 50-pixel blur on the sample box and on
// the sample text, at twice the pixel density (the budget is one frame,
// under 8 ms).

#include "pickers/ShadowRenderer.h"
#include "pickers/ShadowSpec.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

using namespace velorin::pickers;

namespace {

QList<ShadowSpec> eightLayers()
{
    QList<ShadowSpec> layers;
    for (int i = 0; i < 8; ++i) {
        layers.append(ShadowSpec{.offsetX = double(i - 4),
                                 .offsetY = double(2 * i),
                                 .blur = 50,
                                 .color = QStringLiteral("rgba(0, 0, 0, 0.12)")});
    }
    return layers;
}

void renderPreview(benchmark::State &state, ShadowRenderer::Form form)
{
    const QList<ShadowSpec> layers = eightLayers();
    const ShadowRenderer::Style style{Qt::white, Qt::gray, Qt::black, QFont()};
    int step = 0;
    for (auto _ : state) {
        // A slider drag changes one layer between frames.
        QList<ShadowSpec> frame = layers;
        frame[step % 8].offsetY += 1;
        ++step;
        const QImage image = ShadowRenderer::render(frame, true, form, QSize(210, 80), 2.0, style);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_ShadowPreview8Layers(benchmark::State &state)
{
    renderPreview(state, ShadowRenderer::Form::Box);
}
BENCHMARK(BM_ShadowPreview8Layers)->Unit(benchmark::kMillisecond);

void BM_ShadowPreview8LayersText(benchmark::State &state)
{
    renderPreview(state, ShadowRenderer::Form::Text);
}
BENCHMARK(BM_ShadowPreview8LayersText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Text needs the font database; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
