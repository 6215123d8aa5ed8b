// Names outside ASCII in the real program, compared with the same text drawn by Qt in the same
// font.
#include "ProgramDriver.h"
#include "Rendering/CCDeviceTextShaper.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

using namespace blackbox;

namespace
{
// The profile page's title bar: its text is white on blue, a line as high as the bar, starting
// three units in from the left edge.
const QRect titleBar(0, listTop, 480, static_cast<int>(titleHeight * pageUnit));

// How much white ink each pixel of the title bar carries, 0 to 1: the red channel rises from
// the bar's own to full.
std::vector<float> inkOnScreen(const QImage &shot)
{
    const QImage bar = shot.copy(titleBar);
    // The bar's colour where the text never reaches.
    const int ground = qRed(average(bar, QRect(bar.width() - 12, bar.height() / 2 - 4, 8, 8)));
    std::vector<float> ink(static_cast<size_t>(bar.width() * bar.height()), 0.0f);
    for (int y = 0; y < bar.height(); ++y)
    {
        for (int x = 0; x < bar.width(); ++x)
        {
            const float value = static_cast<float>(qRed(bar.pixel(x, y)) - ground) / static_cast<float>(255 - ground);
            ink[static_cast<size_t>(y * bar.width() + x)] = std::clamp(value, 0.0f, 1.0f);
        }
    }
    return ink;
}

// The same text drawn by Qt in the font of the program's light text, as high as the title's line.
std::vector<float> inkDrawnByQt(const QString &text)
{
    const QFont font = CCDeviceTextShaper::PageFont("HelveticaNeueLight");
    const QFontMetricsF metrics(font);
    // The program's lines are 64 font pixels high at the font's size, the baseline where the
    // font pages put it: the line box centred in that height.
    const double scale = titleHeight * pageUnit / 64.0;
    const double baseline = (64.0 - (metrics.ascent() + metrics.descent())) / 2.0 + metrics.ascent();
    QImage drawn(titleBar.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(3 * pageUnit / scale, baseline), text);
    painter.end();
    drawn.save(QString(GLIMMERBOX_BUILD_DIR) + "/text-profile-title-qt.png");
    std::vector<float> ink(static_cast<size_t>(drawn.width() * drawn.height()), 0.0f);
    for (int y = 0; y < drawn.height(); ++y)
    {
        for (int x = 0; x < drawn.width(); ++x)
        {
            ink[static_cast<size_t>(y * drawn.width() + x)] = static_cast<float>(qAlpha(drawn.pixel(x, y))) / 255.0f;
        }
    }
    return ink;
}

// The box of the pixels with at least a third of full ink.
QRect inkBox(const std::vector<float> &ink)
{
    QRect box;
    for (int y = 0; y < titleBar.height(); ++y)
    {
        for (int x = 0; x < titleBar.width(); ++x)
        {
            if (ink[static_cast<size_t>(y * titleBar.width() + x)] > 0.33f)
            {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// Ink spread over three pixels each way, so that strokes a pixel thin still meet when the two
// pictures place them a fraction of a pixel apart.
std::vector<float> blurred(const std::vector<float> &ink)
{
    const int width = titleBar.width(), height = titleBar.height();
    std::vector<float> out(ink.size(), 0.0f);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            float sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
            {
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int sx = std::clamp(x + dx, 0, width - 1), sy = std::clamp(y + dy, 0, height - 1);
                    sum += ink[static_cast<size_t>(sy * width + sx)];
                }
            }
            out[static_cast<size_t>(y * width + x)] = sum / 9.0f;
        }
    }
    return out;
}

// Shared ink over all ink, 1 when the two carry the same ink in the same places, for the best
// of the shifts by up to a pixel.
double overlap(const std::vector<float> &screen, const std::vector<float> &drawn)
{
    const std::vector<float> a = blurred(screen), b = blurred(drawn);
    const int width = titleBar.width(), height = titleBar.height();
    double best = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            double shared = 0, all = 0;
            for (int y = 1; y < height - 1; ++y)
            {
                for (int x = 1; x < width - 1; ++x)
                {
                    const float p = a[static_cast<size_t>(y * width + x)];
                    const float q = b[static_cast<size_t>((y + dy) * width + x + dx)];
                    shared += std::min(p, q);
                    all += std::max(p, q);
                }
            }
            best = std::max(best, all > 0 ? shared / all : 0.0);
        }
    }
    return best;
}

bool near(const QRect &a, const QRect &b, int pixels)
{
    return std::abs(a.left() - b.left()) <= pixels && std::abs(a.right() - b.right()) <= pixels &&
           std::abs(a.top() - b.top()) <= pixels && std::abs(a.bottom() - b.bottom()) <= pixels;
}
} // namespace

TEST(Text, AProfileTitleWithAccentsIsDrawnAsQtDrawsTheNameInTheSameFont)
{
    ASSERT_TRUE(x11::available()) << "needs an X display";
    ASSERT_FALSE(QStandardPaths::findExecutable("xdotool").isEmpty()) << "needs xdotool";
    ProgramRoot root;
    auto standin = std::make_unique<StandinProcess>(
        QStringList{"--friends", "0", "--write-settings", root.root() + "/settings.ini"});
    ASSERT_TRUE(standin->ok()) << standin->error().toStdString();
    HttpClient http;
    // The only friend: first in the list, under "A" (Å is an A with a ring).
    const QString name = QString::fromUtf8("Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m");
    ASSERT_TRUE(http.control(*standin, "friend/add", QJsonObject{{"name", name}}).value("ok").toBool());

    Program program(root);
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitUntil([&] { return loginScreen(program.shot(), true); }, 60000));
    ASSERT_TRUE(program.logIn(standin->value("email"), standin->value("password")));
    ASSERT_TRUE(program.waitUntil([&] { return cachedFriends(root.root()).size() == 1; }, 60000))
        << program.output.constData();
    ASSERT_TRUE(program.waitUntil([&] { return program.still(QRect(0, listTop, 432, 300)); }, 30000));
    const double firstRow = -25 - 25 * 0.333 - 12.5;
    ASSERT_TRUE(program.click(listPoint(-37.5, firstRow)));

    const std::vector<float> expected = inkDrawnByQt(name);
    const QRect expectedBox = inkBox(expected);
    ASSERT_GT(expectedBox.width(), 150) << "the whole name, accents and all";
    const auto titleShown = [&](const QImage &shot)
    {
        const std::vector<float> ink = inkOnScreen(shot);
        return near(inkBox(ink), expectedBox, 2) && overlap(ink, expected) > 0.6;
    };
    const bool shown = program.waitUntil([&] { return titleShown(program.shot()); }, 60000);
    const QImage shot = program.shot();
    shot.save(QString(GLIMMERBOX_BUILD_DIR) + "/text-profile-title.png");
    const std::vector<float> ink = inkOnScreen(shot);
    EXPECT_TRUE(shown) << "on screen " << inkBox(ink).left() << ".." << inkBox(ink).right() << " x "
                       << inkBox(ink).top() << ".." << inkBox(ink).bottom() << ", drawn by Qt "
                       << expectedBox.left() << ".." << expectedBox.right() << " x " << expectedBox.top() << ".."
                       << expectedBox.bottom() << ", overlap " << overlap(ink, expected);
    EXPECT_TRUE(program.healthy()) << program.output.constData();
}
