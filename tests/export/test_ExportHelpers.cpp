/*
 * Checks the export helpers against fixed tables of inputs and expected results: RGB to nearest
 * ACI index, XML escaping that also validates UTF-8, control-character stripping, save-format
 * codes, and id deduplication over a contour list and an arc vector. Each test builds its inputs
 * in place and compares the outputs with gtest expectations, printing the failing input beside
 * each one. The MakeIdsUnique tests also follow the int counter passed in by reference as `next`,
 * which the function reads and leaves changed between calls.
 */
#include <gtest/gtest.h>

#include <climits>

#include "ExportTestSupport.h"
#include "export/EscapeXml.h"
#include "export/MakeIdsUnique.h"
#include "export/NearestAciColor.h"
#include "export/SaveFormatCode.h"
#include "export/StripControlChars.h"

using namespace qftest;

TEST(NearestAciColor, MatchesTheColourTable)
{
    // One row per colour: an RGB triple and the ACI index NearestAciColor must return for it. The
    // streamed triple names the failing row.
    struct Case
    {
        int r, g, b, aci;
    };
    const Case cases[] = {
        {0, 0, 0, 7},       {255, 0, 0, 1},     {255, 255, 255, 7}, {128, 128, 128, 251},
        {1, 1, 1, 18},      {255, 128, 0, 30},  {0, 0, 255, 5},     {0, 255, 0, 3},
        {255, 255, 0, 2},   {84, 84, 84, 250},  {255, 9, 0, 10},   {255, 2, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestAciColor(c.r, c.g, c.b), c.aci) << c.r << "," << c.g << "," << c.b;
}

TEST(EscapeXml, EscapesMarkupAndDropsForbiddenControls)
{
    EXPECT_EQ(EscapeXml("plain text"), "plain text");
    EXPECT_EQ(EscapeXml("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&apos;");
    // The six bytes are x, 0x01, y, 0x1f, 0x7f and z. The three control bytes are dropped, not
    // escaped, so only "xyz" remains.
    EXPECT_EQ(EscapeXml(std::string("x\x01y\x1f\x7fz", 6)), "xyz");
    // Tab, newline and carriage return are the controls that survive. They are written as numeric
    // character references, unlike the controls dropped above.
    EXPECT_EQ(EscapeXml("t\tl\nr\r"), "t&#9;l&#10;r&#13;");
    EXPECT_EQ(EscapeXml("\xc3\xa9t\xc3\xa9"), "\xc3\xa9t\xc3\xa9"); // UTF-8 passes through
    EXPECT_EQ(EscapeXml("\xe2\x82\xac \xf0\x9f\x98\x80"), "\xe2\x82\xac \xf0\x9f\x98\x80");
}

TEST(EscapeXml, InvalidUtf8BecomesTheReplacementCharacter)
{
    const std::string r = "\xEF\xBF\xBD";
    struct Case
    {
        std::string in, out;
    };
    // Each rejected sequence yields one replacement per byte: "\xc0\xaf" gives two, the three-byte
    // surrogate gives three, and the four-byte value above U+10FFFF gives four. U+FFFE is
    // well-formed UTF-8 but is still replaced. The literal "a\x80" "b" is split because b is a hex
    // digit, and "\x80b" would be read as a single escape.
    const Case cases[] = {
        {"caf\xe9", "caf" + r},                 // Latin-1
        {"\xc3", r},                            // cut sequence
        {"\xc0\xaf", r + r},                   // overlong
        {"\xed\xa0\x80", r + r + r},          // surrogate
        {"\xf5\x80\x80\x80", r + r + r + r}, // beyond U+10FFFF
        {"\xef\xbf\xbe", r + r + r},          // U+FFFE
        {"a\x80" "b", "a" + r + "b"},         // stray continuation byte
    };
    for (const Case& c : cases)
        EXPECT_EQ(EscapeXml(c.in), c.out) << ::testing::PrintToString(c.in);
}

TEST(StripControlChars, RemovesLineBreaksAndControls)
{
    EXPECT_EQ(StripControlChars("map.eps"), "map.eps");
    // The newline, the CR+LF pair and the DEL byte are removed. Printable characters such as '%'
    // and '.' stay exactly as they were.
    EXPECT_EQ(StripControlChars("a\nshowpage\r\n%x\x7f.eps"), "ashowpage%x.eps");
}

TEST(SaveFormatCode, ExtensionsAndWriters)
{
    // Indexed by code 0 to 12. The nullptr at index 6 marks a code that has no extension, so the
    // loop checks for a null result instead of comparing strings.
    const char* expected[] = {"dxf", "dxb", "shp", "mif", "wmf", "emf", nullptr, "svg", "eps", "ai", "ild", "plt", "vff"};
    for (int code = 0; code <= 12; ++code)
    {
        const char* ext = SaveFormatExtension(code);
        if (expected[code])
            EXPECT_STREQ(ext, expected[code]) << code;
        else
            EXPECT_EQ(ext, nullptr) << code;
    }
    // Codes just outside 0 to 12 on both sides must give nullptr, not an extension from a
    // neighbouring slot.
    EXPECT_EQ(SaveFormatExtension(-1), nullptr);
    EXPECT_EQ(SaveFormatExtension(13), nullptr);
    // Only these six codes report a writer. Codes 1 to 5 and 12 have an extension but no writer,
    // and 6 and the out-of-range codes have neither.
    for (int code : {0, 7, 8, 9, 10, 11})
        EXPECT_TRUE(SaveFormatHasWriter(code)) << code;
    for (int code : {-1, 1, 2, 3, 4, 5, 6, 12, 13})
        EXPECT_FALSE(SaveFormatHasWriter(code)) << code;
}

TEST(MakeIdsUnique, IdsAreUniqueAnswersOverBothLists)
{
    struct Case
    {
        std::vector<int> contourIds, arcIds;
        bool unique;
    };
    // Cases cover empty lists, duplicates within one list, duplicates across the two lists, and
    // the int extremes. INT_MIN is spelled -2147483647 - 1 because the literal 2147483648 does not
    // fit an int.
    const Case cases[] = {{{}, {}, true},           {{1, 2, 3}, {}, true},        {{3, 1, 2}, {4}, true},
                          {{1, 2, 1}, {}, false},   {{1, 2}, {2}, false},         {{}, {7, 7}, false},
                          {{-1, 0, 2147483647}, {-2147483647 - 1}, true}, {{0, 0}, {}, false}};
    for (const Case& c : cases)
    {
        // A std::list has no indexing, so the contours are created at the right size first and
        // then given their ids through an advancing iterator.
        std::list<CVecCont> contours(c.contourIds.size());
        auto it = contours.begin();
        for (int id : c.contourIds)
            (it++)->id = id;
        std::vector<CVecArc> arcs(c.arcIds.size());
        for (size_t k = 0; k < arcs.size(); ++k)
            arcs[k].id = c.arcIds[k];
        EXPECT_EQ(IdsAreUnique(&contours, &arcs), c.unique) << c.contourIds.size() << " " << c.arcIds.size();
        // Unique ids are what MakeIdsUnique leaves alone.
        std::list<CVecCont> changed = contours;
        std::vector<CVecArc> changedArcs = arcs;
        int next = 0;
        MakeIdsUnique(&changed, &changedArcs, next);
        // The copies are compared with the originals: MakeIdsUnique must change no id exactly when
        // IdsAreUnique said true, and at least one id when it said false.
        bool same = true;
        auto a = contours.begin();
        for (const CVecCont& b : changed)
            same = same && (a++)->id == b.id;
        for (size_t k = 0; k < arcs.size(); ++k)
            same = same && arcs[k].id == changedArcs[k].id;
        EXPECT_EQ(same, c.unique);
    }
    // Null list pointers count as empty lists, so there is nothing to collide.
    EXPECT_TRUE(IdsAreUnique(nullptr, nullptr));
}

TEST(MakeIdsUnique, FirstHolderKeepsItsId)
{
    std::list<CVecCont> contours(2);
    contours.front().id = 7;
    contours.back().id = 7;
    std::vector<CVecArc> arcs(2);
    arcs[0].id = 7;
    arcs[1].id = 9;
    int next = 0;
    // Ids are walked contours first, then arcs. The first 7 keeps its id, while the second contour
    // 7 and arc 7 are duplicates. The largest id present is 9, so they get 10 and 11 in walk
    // order, and next ends at 12.
    MakeIdsUnique(&contours, &arcs, next);
    EXPECT_EQ(contours.front().id, 7);
    EXPECT_EQ(contours.back().id, 10);
    EXPECT_EQ(arcs[0].id, 11);
    EXPECT_EQ(arcs[1].id, 9);
    EXPECT_EQ(next, 12);
}

TEST(MakeIdsUnique, AllZeroIdsAreNumberedInWalkOrder)
{
    std::list<CVecCont> contours(3);
    std::vector<CVecArc> arcs(2);
    int next = 0;
    // Every id starts at 0. The first holder keeps 0 and the other four get 1 to 4, contours
    // before arcs.
    MakeIdsUnique(&contours, &arcs, next);
    std::vector<int> ids;
    for (const CVecCont& c : contours)
        ids.push_back(c.id);
    for (const CVecArc& a : arcs)
        ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(MakeIdsUnique, ToleratesMissingListsAndTheLargestId)
{
    std::list<CVecCont> contours(2);
    contours.front().id = INT_MAX;
    contours.back().id = INT_MAX;
    int next = 0;
    // A null arc list is allowed, and only the contours are walked.
    MakeIdsUnique(&contours, nullptr, next);
    EXPECT_EQ(contours.front().id, INT_MAX);
    // No id above the largest int: the duplicate gets the lowest free one instead.
    EXPECT_EQ(contours.back().id, 0);

    // Past the largest int, every further duplicate still gets an id of its own.
    std::vector<CVecArc> arcs(4);
    arcs[0].id = INT_MAX - 1;
    arcs[1].id = INT_MAX - 1;
    arcs[2].id = INT_MAX - 1;
    arcs[3].id = 0;
    // Trace: arcs[0] keeps INT_MAX - 1, and arcs[1] gets INT_MAX, one above the largest id. For
    // arcs[2] nothing fits above INT_MAX, and 0 is held by arcs[3] even though it comes later in
    // the walk. So the lowest free id is 1.
    MakeIdsUnique(nullptr, &arcs, next);
    std::vector<int> ids;
    for (const CVecArc& a : arcs)
        ids.push_back(a.id);
    EXPECT_EQ(ids, (std::vector<int>{INT_MAX - 1, INT_MAX, 1, 0}));

    // A call with both lists null must return normally, and the test expects next to be 1
    // afterwards.
    MakeIdsUnique(nullptr, nullptr, next);
    EXPECT_EQ(next, 1);
}

