#pragma once
// Counting the pixels of a grabbed widget that carry a given tone, for tests that check what a
// style sheet actually draws. Include as "support/pixel_count.h".
#include <QColor>
#include <QImage>
#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace test_support {

// Pixels inside `area` (image pixels) whose summed channel distance to `tone` is below `tolerance`.
inline int count_pixels_near(const QImage& image, const QColor& tone, QRect area, int tolerance)
{
    area = area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - tone.red()) + std::abs(c.green() - tone.green()) + std::abs(c.blue() - tone.blue()) <
                tolerance) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace test_support
