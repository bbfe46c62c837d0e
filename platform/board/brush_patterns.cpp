/*
 * Builds the 8x8 bitmaps for the hatch and pattern brush types and hands out pointers to them.
 * Each bitmap comes from a small rule on the pixel's column and row, from a dither threshold, or
 * from a picture typed as text, and all three routes pack column x into bit x of row y. The table
 * is filled once, on the first lookup, in the numeric order of the brush types. A lookup is then a
 * range check and an array index, so the order of the entries is what ties a type to its bitmap.
 */
#include "platform/board/brush_patterns.h"

#include <cstdlib>

namespace platform {

namespace {

// A bitmap drawn as eight rows of eight characters, '#' for a set pixel.
struct Art {
    // from_art reads eight characters from each of the eight rows, so a shorter string or a
    // missing row would be read out of bounds.
    const char* rows[8];
};

// The leftmost character lands in the lowest bit, so the row "....#..." becomes 1 << 4, or 0x10,
// and the text reads the same way round as the pixels on the board.
BrushBitmap from_art(const Art& art) {
    BrushBitmap bitmap{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (art.rows[y][x] == '#') bitmap[y] |= std::uint8_t(1u << x);
        }
    }
    return bitmap;
}

// Calls rule(x, y) once for each of the 64 cells, with both arguments in 0..7, and sets the bit
// where it returns true. A rule repeats without a seam between tiles only if its own period
// divides 8.
template <typename Rule>
BrushBitmap from_rule(Rule rule) {
    BrushBitmap bitmap{};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (rule(x, y)) bitmap[y] |= std::uint8_t(1u << x);
        }
    }
    return bitmap;
}

// C++ gives a negative remainder for a negative dividend, and x - y runs from -7 to 7 here. For -3
// the inner remainder is -3, adding 8 gives 5, and so the falling diagonals continue unbroken on
// both sides of x == y.
int mod8(int v) { return ((v % 8) + 8) % 8; }

// Ordered-dither thresholds: the first n cells of this order spread n pixels evenly, so the
// dot patterns of every density stay uniform.
constexpr int dither[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

BrushBitmap dots(int percent) {
    // Rounds the percentage to a number of cells out of 64: 5 gives 370 / 100 = 3 cells, 50 gives
    // 32 and 90 gives 58. The thresholds are 0 to 63, each used once, so exactly that many bits
    // are set.
    const int count = (percent * 64 + 50) / 100;
    return from_rule([count](int x, int y) { return dither[y][x] < count; });
}

struct Table {
    // Entry 0 belongs to type brush_first_hatch, so type t sits at t - 2 and there are 54 entries.
    BrushBitmap bitmaps[brush_type_count - brush_first_hatch];
    Table();
};

// Fills the entries strictly in sequence through the moving pointer: 6 hatches, 12 dot densities,
// 16 line rules, 14 drawn pictures and 6 grids, boards and diamonds make 54. Inserting, dropping
// or swapping a statement shifts the types after it, and one too many writes past the array.
Table::Table() {
    BrushBitmap* out = bitmaps;
    // Hatches 2-7. "右斜线" leans to the right at the top (/), "左斜线" to the left (\); the
    // crosses are upright (+) and diagonal (x); then horizontal and vertical lines.
    *out++ = from_rule([](int x, int y) { return x + y == 7; });              // 右斜线
    *out++ = from_rule([](int x, int y) { return x == 0 || y == 0; });        // 直交叉线
    *out++ = from_rule([](int x, int y) { return x == y || x + y == 7; });    // 斜交叉线
    *out++ = from_rule([](int x, int y) { return x == y; });                  // 左斜线
    *out++ = from_rule([](int, int y) { return y == 0; });                    // 横线
    *out++ = from_rule([](int x, int) { return x == 0; });                    // 竖线

    // Patterns 8-55, in the order of their names.
    for (int percent : {5, 10, 20, 25, 30, 40, 50, 60, 70, 75, 80, 90}) *out++ = dots(percent);
    *out++ = from_rule([](int x, int y) { return (x + y) % 4 == 3; });          // 浅色上对角线
    *out++ = from_rule([](int x, int y) { return mod8(x - y) % 4 == 0; });      // 浅色下对角线
    *out++ = from_rule([](int x, int y) { return (x + y) % 4 >= 2; });          // 深色上对角线
    *out++ = from_rule([](int x, int y) { return mod8(x - y) % 4 <= 1; });      // 深色下对角线
    *out++ = from_rule([](int x, int y) { return (x + y) % 8 <= 2; });          // 宽上对角线
    *out++ = from_rule([](int x, int y) { return mod8(x - y) <= 2; });          // 宽下对角线
    *out++ = from_rule([](int x, int) { return x % 4 == 0; });                  // 浅色竖线
    *out++ = from_rule([](int, int y) { return y % 4 == 0; });                  // 浅色横线
    *out++ = from_rule([](int x, int) { return x % 2 == 0; });                  // 窄竖线
    *out++ = from_rule([](int, int y) { return y % 2 == 0; });                  // 窄横线
    *out++ = from_rule([](int x, int) { return x % 4 <= 1; });                  // 深色竖线
    *out++ = from_rule([](int, int y) { return y % 4 <= 1; });                  // 深色横线
    *out++ = from_rule([](int x, int y) { return (x + y) % 4 == 3 && y < 4; }); // 上对角虚线
    *out++ = from_rule([](int x, int y) { return mod8(x - y) % 4 == 0 && y < 4; });  // 下对角虚线
    *out++ = from_rule([](int x, int y) { return y % 4 == 0 && (x + y) % 8 < 4; });  // 横虚线
    *out++ = from_rule([](int x, int y) { return x % 4 == 0 && (x + y) % 8 < 4; });  // 竖虚线
    *out++ = from_art({{"#.......", "....#...", "..#.....", "......#.",  // 小纸屑
                        ".#......", ".....#..", "...#....", ".......#"}});
    *out++ = from_art({{"##......", "##..##..", "....##..", "......##",  // 大纸屑
                        ".##...##", ".##.....", ".....##.", ".....##."}});
    *out++ = from_art({{"#......#", ".#....#.", "..#..#..", "...##...",  // 之字形
                        "#......#", ".#....#.", "..#..#..", "...##..."}});
    *out++ = from_art({{".##.....", "#..#....", "....#..#", ".....##.",  // 波浪线
                        ".##.....", "#..#....", "....#..#", ".....##."}});
    *out++ = from_art({{".......#", "......#.", ".....#..", "....#...",  // 对角砖形
                        "...##...", "..#..#..", ".#....#.", "#......#"}});
    *out++ = from_art({{"########", "#.......", "#.......", "#.......",  // 横向砖形
                        "########", "....#...", "....#...", "....#..."}});
    *out++ = from_art({{"#####.#.", "....#.#.", "#####.#.", "....#.#.",  // 纺织物
                        "#.#.####", "#.#.....", "#.#.####", "#.#....."}});
    *out++ = from_art({{"###.#.#.", "########", "###.#.#.", ".#......",  // 方格呢
                        "###.....", ".#......", "###.....", ".#......"}});
    *out++ = from_art({{"........", "..#.....", "#.#.#...", ".###....",  // 草皮
                        "........", "......#.", "#...#.#.", ".....###"}});
    *out++ = from_art({{"#.#.#.#.", "........", "#.......", "........",  // 虚格线
                        "#.......", "........", "#.......", "........"}});
    *out++ = from_art({{"#.......", "........", "..#...#.", "........",  // 点式菱形
                        "....#...", "........", "..#...#.", "........"}});
    *out++ = from_art({{"#......#", ".#....#.", "..####..", "........",  // 瓦形
                        "...##...", "..#..#..", "##....##", "........"}});
    *out++ = from_art({{"########", ".#...#..", "..#.#...", "...#....",  // 棚架
                        "########", "...#....", "..#.#...", ".#...#.."}});
    *out++ = from_art({{"..###...", ".#..##..", "#...###.", "#..####.",  // 球体
                        "#######.", ".#####..", "..###...", "........"}});
    *out++ = from_rule([](int x, int y) { return x % 4 == 0 || y % 4 == 0; });  // 小网络
    *out++ = from_rule([](int x, int y) { return x == 4 || y == 4; });          // 大网络
    *out++ = from_rule([](int x, int y) { return (x / 2 + y / 2) % 2 == 0; });  // 小棋盘
    *out++ = from_rule([](int x, int y) { return (x / 4 + y / 4) % 2 == 0; });  // 大棋盘
    *out++ = from_rule([](int x, int y) {                                       // 空心菱形
        // The four diagonals x + y = 4 or 12 and x - y = 4 or -4 join across tile edges into a
        // diamond outline.
        return (x + y) % 8 == 4 || mod8(x - y) == 4;
    });
    *out++ = from_rule([](int x, int y) {                                       // 实心菱形
        // Doubling the coordinates keeps the tile's centre, 3.5, in whole numbers. In row 0 the
        // second term is 7, leaving columns 3 and 4; in row 3 it is 1 and the full row is set.
        return std::abs(2 * x - 7) + std::abs(2 * y - 7) <= 8;
    });
}

}  // namespace

const BrushBitmap* brush_bitmap(int brush_type) {
    // A function-local static is built on first use, and the language makes concurrent first calls
    // wait for it. The returned pointers stay valid until the program's statics are destroyed.
    static const Table table;
    // This check must come before the index below: type 2 maps to entry 0 and 55 to entry 53,
    // while 0, 1 and 56 would fall outside the array.
    if (brush_type < brush_first_hatch || brush_type >= brush_type_count) return nullptr;
    return &table.bitmaps[brush_type - brush_first_hatch];
}

}  // namespace platform
