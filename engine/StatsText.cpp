/*
 * Builds the statistics texts from plain numbers: one gives raster size, pixel count and the
 * progress report; the other sums chains overall and per width group, then prints average lengths
 * per chain and average widths per point.
 */
#include "engine/StatsText.h"

#include "engine/CProgress.h"
#include "platform/FormatString.h"

std::string FormatRasterStatsText(int width, int height, const CProgress& progress)
{
    // Multiplied in long long so that a large width times height cannot overflow int.
    const long long pixels = static_cast<long long>(width) * height;
    std::string text = FormatString("Raster size = %i x %i (W x H)\n", width, height);
    text += FormatString("Pixels amount = %lld\n", pixels);
    text += progress.Report();
    return text;
}

namespace {

struct GroupSums
{
    int count = 0;
    double length = 0.0;  // sum of codes
    double points = 0.0;  // sum of codes + 1
    double width = 0.0;   // sum of width sums
};

// A quotient that stays 0 instead of becoming NaN for empty groups.
double SafeRatio(double num, double den) { return den != 0.0 ? num / den : 0.0; }

}  // namespace

std::string FormatChainStatsText(const std::vector<ChainStatsSample>& chains)
{
    GroupSums all;
    GroupSums group[2];
    for (const ChainStatsSample& c : chains) {
        // Such a sample is left out of every sum but still counted in the chain total below.
        if (c.widthSum == 0.0 && c.codes <= 0)
            continue;
        const double points = c.codes + 1.0;
        // Width per point picks the group: widthSum 3 with 2 codes gives 3 / 3 = 1, so group 0.
        const int g = (c.widthSum / points <= 1.0) ? 0 : 1;
        for (GroupSums* s : {&all, &group[g]}) {
            ++s->count;
            s->length += c.codes;
            s->points += points;
            s->width += c.widthSum;
        }
    }
    std::string text = FormatString("\nChain contours number = %i\n", static_cast<int>(chains.size()));
    text += FormatString("Average length = %.2lf\n", SafeRatio(all.length, all.count));
    text += FormatString("Average width = %.2lf\n", SafeRatio(all.width, all.points));
    for (int g = 0; g < 2; ++g) {
        text += FormatString("Contour number[%i] = %i\n", g, group[g].count);
        text += FormatString("Average width[%i] = %.2lf\n", g, SafeRatio(group[g].width, group[g].points));
        text += FormatString("Average length[%i] = %.2lf\n", g, SafeRatio(group[g].length, group[g].count));
    }
    return text;
}
