/*
 * Blurs an image with a Gaussian split into a pass along the rows and one along the columns. This
 * gives the two-dimensional blur while the work per pixel grows with the radius, not its square.
 * Both passes share one set of weights, and two packed buffers swap roles as input and output.
 */
#include "kit/ui/gaussian_blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
std::vector<float> kernelFor(qreal sigma)
{
    // Weights beyond three sigmas are negligible: sigma 2 gives radius 6 and 13 weights.
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> weights(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const float w = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        weights[size_t(i + radius)] = w;
        sum += w;
    }
    // Scaled to a sum of 1, so that an even area keeps its colour although the tails are cut off.
    for (float &w : weights)
        w /= sum;
    return weights;
}

// One pass along rows (step 1) or columns (step = row length) of a packed pixel buffer.
void blurPass(const QRgb *in, QRgb *out, int lines, int length, int lineStride, int step,
              const std::vector<float> &weights)
{
    const int radius = int(weights.size() / 2);
    for (int line = 0; line < lines; ++line) {
        const QRgb *src = in + qsizetype(line) * lineStride;
        QRgb *dst = out + qsizetype(line) * lineStride;
        for (int i = 0; i < length; ++i) {
            float a = 0, r = 0, g = 0, b = 0;
            for (int k = -radius; k <= radius; ++k) {
                // Past either end the edge pixel is repeated, so borders do not fade towards
                // transparent black.
                const int at = std::clamp(i + k, 0, length - 1);
                const QRgb p = src[qsizetype(at) * step];
                const float w = weights[size_t(k + radius)];
                a += w * float(qAlpha(p));
                r += w * float(qRed(p));
                g += w * float(qGreen(p));
                b += w * float(qBlue(p));
            }
            auto channel = [](float v) { return std::clamp(int(std::lround(v)), 0, 255); };
            dst[qsizetype(i) * step] = qRgba(channel(r), channel(g), channel(b), channel(a));
        }
    }
}
} // namespace

QImage gaussianBlurred(const QImage &source, qreal sigma)
{
    // Premultiplied channels keep the colour of transparent pixels from bleeding into their
    // neighbours.
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (sigma <= 0 || image.isNull())
        return image;
    const int width = image.width();
    const int height = image.height();
    const std::vector<float> weights = kernelFor(sigma);

    // Packed copies so that rows and columns are plain strides.
    std::vector<QRgb> a(size_t(width) * size_t(height));
    std::vector<QRgb> b(a.size());
    for (int y = 0; y < height; ++y)
        std::copy_n(reinterpret_cast<const QRgb *>(image.constScanLine(y)), width, a.begin() + qsizetype(y) * width);

    blurPass(a.data(), b.data(), height, width, width, 1, weights);
    // Here a line is a column: columns start 1 apart and their pixels lie width apart.
    blurPass(b.data(), a.data(), width, height, 1, width, weights);

    // scanLine() detaches shared pixel data before writing, so the source image stays unchanged.
    for (int y = 0; y < height; ++y)
        std::copy_n(a.begin() + qsizetype(y) * width, width, reinterpret_cast<QRgb *>(image.scanLine(y)));
    return image;
}
