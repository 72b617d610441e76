// Draws the program's icon, a teapot on a blue tile, and writes it as an .ico
// with images of 48, 32 and 16 pixels at 4, 8 and 32 bits per pixel.
//   iconmaker OUTPUT.ico
// The picture is computed analytically (no randomness), so every build writes
// the same bytes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
// Channels run from 0 to 1 and stay doubles through shading and averaging; IconImage rounds them
// to bytes at the end.
struct Rgba
{
    double r, g, b, a;
};

// Each size is combined with each depth, giving nine images. The sizes are also stored as single
// bytes in the icon directory, so they must fit one.
const int kSizes[] = {48, 32, 16};
const int kDepths[] = {4, 8, 32};

// The sixteen colours of the standard Windows palette.
const uint8_t kPalette16[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                   {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                   {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                   {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

double Clamp01(double v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Points on the edge count as inside. The radii are divisors and must not be zero.
bool InsideEllipse(double x, double y, double cx, double cy, double rx, double ry)
{
    double dx = (x - cx) / rx;
    double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Unit square coordinates, y down. Body, lid, knob, spout and handle.
Rgba TeapotAt(double x, double y)
{
    // The blue fades downwards: its channel is 0.85 at the top edge and 0.65 at the bottom.
    const Rgba tile = {0.05, 0.25 + 0.25 * (1 - y), 0.65 + 0.2 * (1 - y), 1.0};
    bool body = InsideEllipse(x, y, 0.50, 0.60, 0.30, 0.24);
    bool lid = InsideEllipse(x, y, 0.50, 0.38, 0.16, 0.07);
    bool knob = InsideEllipse(x, y, 0.50, 0.29, 0.05, 0.04);
    // A diagonal band around the line x + y = 1.36, rising to the right from (0.70, 0.66) to about
    // (0.90, 0.46). The box bounds cut off its ends.
    bool spout = y > 0.40 && y < 0.66 && x > 0.70 && x < 0.93 &&
                 std::fabs((y - 0.66) + (x - 0.70) * 1.0) < 0.06;
    // A ring: the outer ellipse without the inner one. The body overlaps its right part, so only
    // the left part shows as a handle.
    bool handle =
        InsideEllipse(x, y, 0.20, 0.58, 0.13, 0.14) && !InsideEllipse(x, y, 0.20, 0.58, 0.07, 0.08);
    if (!(body || lid || knob || spout || handle))
        return tile;
    // Light from the upper left: brighter towards it, a highlight on the body.
    double shade = Clamp01(1.05 - 0.9 * (x * 0.6 + y * 0.8 - 0.3));
    double highlight = InsideEllipse(x, y, 0.40, 0.50, 0.07, 0.05) ? 0.35 : 0.0;
    // The clamp matters on the highlight. At (0.36, 0.47) shade is about 0.787, so red would be
    // 0.669 + 0.35 = 1.019, which rounds to 260 and would wrap to 4 as a byte.
    return {Clamp01(0.85 * shade + highlight), Clamp01(0.78 * shade + highlight),
            Clamp01(0.25 * shade + highlight), 1.0};
}

// Four samples per pixel keep the small sizes readable.
Rgba PixelAt(int px, int py, int size)
{
    Rgba sum = {0, 0, 0, 0};
    for (int sy = 0; sy < 2; ++sy)
        for (int sx = 0; sx < 2; ++sx)
        {
            // Samples lie at a quarter and three quarters of the pixel on each axis. Dividing by
            // size maps them to the unit square, so the same drawing serves all sizes.
            Rgba c = TeapotAt((px + 0.25 + 0.5 * sx) / size, (py + 0.25 + 0.5 * sy) / size);
            sum.r += c.r / 4;
            sum.g += c.g / 4;
            sum.b += c.b / 4;
            sum.a += c.a / 4;
        }
    return sum;
}

// 8-bit palette: a 6x6x6 colour cube followed by greys.
void Palette256(uint8_t palette[256][3])
{
    // Entry 36 * r + 6 * g + b holds the colour. The step of 51 makes level 5 exactly 255, and the
    // cube fills entries 0 to 215.
    int n = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b, ++n)
            {
                palette[n][0] = static_cast<uint8_t>(r * 51);
                palette[n][1] = static_cast<uint8_t>(g * 51);
                palette[n][2] = static_cast<uint8_t>(b * 51);
            }
    for (; n < 256; ++n)
    {
        // Spreads 40 greys over the full range: entry 216 gives 0, 217 gives 255 / 39 = 6 and 255
        // gives 255.
        uint8_t grey = static_cast<uint8_t>((n - 216) * 255 / 39);
        palette[n][0] = palette[n][1] = palette[n][2] = grey;
    }
}

// Compares squared RGB distances. On a tie the lower index wins, because only a strictly smaller
// distance replaces the best; a bestDistance of -1 means nothing has been compared yet.
int Nearest(const uint8_t (*palette)[3], int count, const uint8_t rgb[3])
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < count; ++i)
    {
        long d = 0;
        for (int k = 0; k < 3; ++k)
        {
            long e = static_cast<long>(palette[i][k]) - rgb[k];
            d += e * e;
        }
        if (bestDistance < 0 || d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Low byte first, as the icon format requires; Put32 builds on this order by writing its low half
// first.
void Put16(std::vector<uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, unsigned v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// One icon image: BITMAPINFOHEADER with doubled height, palette, colour rows
// bottom-up, then the AND mask (all zero: every pixel is opaque).
std::vector<uint8_t> IconImage(int size, int depth)
{
    std::vector<uint8_t> out;
    int paletteCount = depth == 4 ? 16 : (depth == 8 ? 256 : 0);
    uint8_t palette[256][3] = {};
    if (depth == 4)
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 3; ++k)
                palette[i][k] = kPalette16[i][k];
    else if (depth == 8)
        Palette256(palette);

    // Bitmap rows are padded to 4 bytes. 48 pixels at 4 bits are 192 bits, or 24 bytes; their mask
    // row needs 48 bits and is rounded up to 8 bytes.
    int colourRowBytes = ((size * depth + 31) / 32) * 4;
    int maskRowBytes = ((size + 31) / 32) * 4;

    Put32(out, 40);
    Put32(out, static_cast<unsigned>(size));
    Put32(out, static_cast<unsigned>(size * 2));
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(depth));
    Put32(out, 0);
    // Covers colour rows and mask but not header or palette: 32 pixels at 32 bits give (128 + 4) *
    // 32 = 4224.
    Put32(out, static_cast<unsigned>((colourRowBytes + maskRowBytes) * size));
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, static_cast<unsigned>(paletteCount));
    Put32(out, 0);
    for (int i = 0; i < paletteCount; ++i)
    {
        // Palette entries are stored as blue, green, red and a zero byte.
        out.push_back(palette[i][2]);
        out.push_back(palette[i][1]);
        out.push_back(palette[i][0]);
        out.push_back(0);
    }

    for (int row = size - 1; row >= 0; --row)
    {
        std::vector<uint8_t> line(static_cast<size_t>(colourRowBytes), 0);
        for (int col = 0; col < size; ++col)
        {
            Rgba c = PixelAt(col, row, size);
            uint8_t rgb[3] = {static_cast<uint8_t>(std::lround(c.r * 255)),
                              static_cast<uint8_t>(std::lround(c.g * 255)),
                              static_cast<uint8_t>(std::lround(c.b * 255))};
            if (depth == 32)
            {
                line[col * 4 + 0] = rgb[2];
                line[col * 4 + 1] = rgb[1];
                line[col * 4 + 2] = rgb[0];
                line[col * 4 + 3] = static_cast<uint8_t>(std::lround(c.a * 255));
            }
            else if (depth == 8)
                line[col] = static_cast<uint8_t>(Nearest(palette, 256, rgb));
            else
            {
                int index = Nearest(palette, 16, rgb);
                // The left pixel of a pair takes the high four bits: indices 12 and 3 give 0xC3.
                // The OR relies on the line starting out as zeros.
                line[col / 2] |= static_cast<uint8_t>(col % 2 ? index : index << 4);
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    out.insert(out.end(), static_cast<size_t>(maskRowBytes * size), 0);
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: iconmaker OUTPUT.ico\n");
        return 2;
    }

    std::vector<std::vector<uint8_t>> images;
    std::vector<int> sizes, depths;
    for (int depth : kDepths)
        for (int size : kSizes)
        {
            // The three lists grow together, so entry i of each describes the same image.
            images.push_back(IconImage(size, depth));
            sizes.push_back(size);
            depths.push_back(depth);
        }

    std::vector<uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, static_cast<unsigned>(images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image: 6 + 16 * 9 = 150.
    unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
    for (size_t i = 0; i < images.size(); ++i)
    {
        file.push_back(static_cast<uint8_t>(sizes[i]));
        file.push_back(static_cast<uint8_t>(sizes[i]));
        // The colour count is a single byte, which cannot hold 256, so 0 is written for 8 bits as
        // well as for 32.
        file.push_back(static_cast<uint8_t>(depths[i] == 4 ? 16 : 0));
        file.push_back(0);
        Put16(file, 1);
        Put16(file, static_cast<unsigned>(depths[i]));
        Put32(file, static_cast<unsigned>(images[i].size()));
        Put32(file, offset);
        // Holds only if the images are appended below in the order of their entries and with
        // nothing between them.
        offset += static_cast<unsigned>(images[i].size());
    }
    for (const std::vector<uint8_t>& image : images)
        file.insert(file.end(), image.begin(), image.end());

    FILE* out = std::fopen(argv[1], "wb");
    if (!out)
    {
        std::perror(argv[1]);
        return 1;
    }
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered data may fail to reach the disk only then.
    written = std::fclose(out) == 0 && written;
    return written ? 0 : 1;
}
