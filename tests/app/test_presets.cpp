/*
 * Tests the preset files that CVecSettings keeps in its ConfigDir: listing, saving, loading,
 * deleting, name checks and the fallback Drawing preset. Each PresetTest gets a fresh temporary
 * folder as ConfigDir. Its helpers write and read raw bytes there, so a test can plant foreign,
 * cut or broken files beside saved ones and inspect exactly what a save produced. The codes
 * checked are 0 for success, 1 for a refused or failed operation, and 2 for a file that opened but
 * lacks a preset name. A last test parses the built-in resource presets with ParsePresetText and
 * compares them with a table.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

#include "app/CVecSettings.h"
#include "app/PresetFile.h"
#include "tests/app/SettingsTestHome.h"

namespace {

// Initialised at namespace scope, so SettingsTestHome runs during static initialisation, before
// any test body.
const QString& g_presetHome = SettingsTestHome();

// Every test gets its own QTemporaryDir, removed with the fixture, so files from one test never
// reach another.
class PresetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a valid folder every path below would point nowhere, so the test stops here.
        ASSERT_TRUE(m_dir.isValid());
        m_settings.ConfigDir = m_dir.path();
    }
    QString Path(const QString& file) const { return m_dir.filePath(file); }
    // Truncating lets a loop rewrite the same file with shorter content; an ASSERT here only
    // leaves this helper, not the calling test.
    void Write(const QString& file, const QByteArray& text) const
    {
        QFile f(Path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray Read(const QString& file) const
    {
        QFile f(Path(file));
        // A missing file reads as an empty array, so a comparison with expected text fails instead
        // of erroring.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Hidden files are included so that a leftover temporary or dot-named file shows up in the
    // checks.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_dir;
    CVecSettings m_settings;
};

// The exact bytes the first listing of an empty folder must write: LF line ends, keys in this
// order and numbers with six decimals.
const char kFallbackDrawing[] =
    "[Options]\n"
    "PresetName = Drawing\n"
    "IsPredefined = 1\n"
    "UnitsType = 0\n"
    "RasterPreprocessingMode = 0\n"
    "IsSmartTrace = 1\n"
    "IsSmooth = 1\n"
    "IsBezier = 1\n"
    "SmoothTolerance = 1.500000\n"
    "BridgeContLen = 3.000000\n"
    "DeadEndContLen = 3.000000\n"
    "AzimutBase = 15.000000\n"
    "MaxGapLen = 10.000000\n"
    "MinIsoContLen = 3.000000\n"
    "VecMode = 0\n"
    "IsWidthLimitMode = 0\n"
    "WidthLimit = 64\n"
    "IsArcRecognize = 1\n"
    "MinAngle = 1.308997\n"
    "MinArcLength = 50.000000\n"
    "IsOrtho = 0\n"
    "IsSnapToGrid = 0\n"
    "GridStep = 0.010000\n";

}  // namespace

// A first listing of an empty folder writes Drawing.vpf, counts it, and resets CurrentOptions to
// the fallback, which clears IsOrtho.
TEST_F(PresetTest, FirstListingOfAnEmptyFolderWritesDrawing)
{
    m_settings.CurrentOptions.IsBezier = true;  // kept by the fallback
    m_settings.CurrentOptions.IsOrtho = true;
    EXPECT_EQ(m_settings.UpdatePresetList(), 1);
    EXPECT_EQ(m_settings.PresetNames, QStringList{"Drawing"});
    EXPECT_EQ(Read("Drawing.vpf"), QByteArray(kFallbackDrawing));
    // The expected options come from SetFallbackDrawing applied to a record with IsBezier set, the
    // same value the fallback keeps.
    CVecOptions fallback;
    fallback.IsBezier = true;
    CVecSettings::SetFallbackDrawing(fallback);
    EXPECT_TRUE(m_settings.CurrentOptions == fallback);
    EXPECT_FALSE(m_settings.CurrentOptions.IsOrtho);
    EXPECT_EQ(Files(), QStringList{"Drawing.vpf"});  // no temporary file left behind

    // A second listing finds the file and leaves the options alone.
    m_settings.CurrentOptions.IsOrtho = true;
    // Once Drawing.vpf exists, listing only reads names and leaves CurrentOptions as they are.
    EXPECT_EQ(m_settings.UpdatePresetList(), 1);
    EXPECT_TRUE(m_settings.CurrentOptions.IsOrtho);
}

// Predefined presets come before user ones, each group in character-code order, so "!user", "B"
// and "Upper" precede "c". A file named only ".vpf" is skipped, an upper-case ".VPF" extension is
// listed and other extensions are ignored: six names in all.
TEST_F(PresetTest, PredefinedPresetsAreListedFirst)
{
    CVecOptions o;
    o.IsPredefined = true;
    ASSERT_EQ(m_settings.SavePreset(o, "b"), 0);
    ASSERT_EQ(m_settings.SavePreset(o, "A"), 0);
    o.IsPredefined = false;
    ASSERT_EQ(m_settings.SavePreset(o, "c"), 0);
    ASSERT_EQ(m_settings.SavePreset(o, "B"), 0);
    ASSERT_EQ(m_settings.SavePreset(o, "!user"), 0);
    Write(".vpf", "[Options]\nPresetName = nameless\n");
    Write("Upper.VPF", "[Options]\nPresetName = Upper\n");
    Write("notes.txt", "x");
    EXPECT_EQ(m_settings.UpdatePresetList(), 6);
    EXPECT_EQ(m_settings.PresetNames, (QStringList{"A", "b", "!user", "B", "Upper", "c"}));
    // Every listed name loads.
    for (const QString& name : m_settings.PresetNames) {
        CVecOptions loaded;
        EXPECT_EQ(m_settings.LoadPreset(loaded, name), 0) << name.toStdString();
    }
    EXPECT_TRUE(m_settings.IsPresetPredefined("A"));
    EXPECT_FALSE(m_settings.IsPresetPredefined("c"));
    EXPECT_FALSE(m_settings.IsPresetPredefined("missing"));
}

// The name passed to SavePreset, not the record's PresetName, is written and read back.
TEST_F(PresetTest, SaveAndLoadBack)
{
    CVecOptions o;
    o.PresetName = "Record name";
    o.IsPredefined = false;
    o.UnitsType = 4;
    o.VecMode = 1;
    o.RasterPreprocessingMode = 2;
    o.IsWidthLimitMode = true;
    o.WidthLimit = 17;
    o.IsSmartTrace = true;
    o.IsSmooth = false;
    o.LeastSquareApprox = true;
    o.SmoothTolerance = 0.75;
    o.IsBezier = true;
    o.BridgeContLen = 4.5;
    o.DeadEndContLen = 0.0;
    o.AzimutBase = 12.0;
    o.MaxGapLen = 7.25;
    o.MinIsoContLen = 2.0;
    o.IsArcRecognize = true;
    o.MinAngle = 1.3089969754219055;
    o.MinArcLength = 33.5;
    o.IsOrtho = true;
    o.IsSnapToGrid = true;
    o.GridStep = 0.0000001;
    ASSERT_EQ(m_settings.SavePreset(o, "Given name"), 0);
    EXPECT_TRUE(m_settings.PresetNames.contains("Given name"));
    EXPECT_TRUE(Read("Given name.vpf").startsWith("[Options]\nPresetName = Given name\n"));

    CVecOptions back;
    ASSERT_EQ(m_settings.LoadPreset(back, "Given name"), 0);
    CVecOptions expected = o;
    expected.PresetName = "Given name";
    // Numbers are written with six decimals: 1.3089969754219055 reads back as 1.308997 and
    // 0.0000001 as 0.0.
    expected.LeastSquareApprox = false;  // not stored in presets
    expected.MinAngle = 1.308997;        // six decimals
    expected.GridStep = 0.0;
    EXPECT_EQ(back.MinAngle, 1.308997);
    EXPECT_EQ(back.GridStep, 0.0);
    EXPECT_TRUE(back == expected);
}

// Commas, equals signs, brackets, a leading "!" and non-ASCII letters all survive a round trip,
// with PresetName read back as UTF-8.
TEST_F(PresetTest, NamesWithCommasAndNonAsciiLetters)
{
    const QStringList names = {"Roads, rivers, lakes", QStringLiteral("Straße Ærø"),
                               QStringLiteral("Карта 地図"), "!important", "a=b; c [d]"};
    CVecOptions o;
    o.SmoothTolerance = 2.5;
    for (const QString& name : names)
        ASSERT_EQ(m_settings.SavePreset(o, name), 0) << name.toStdString();
    EXPECT_EQ(m_settings.PresetNames.size(), names.size());
    for (const QString& name : names) {
        EXPECT_TRUE(m_settings.PresetNames.contains(name)) << name.toStdString();
        CVecOptions back;
        ASSERT_EQ(m_settings.LoadPreset(back, name), 0) << name.toStdString();
        EXPECT_EQ(QString::fromUtf8(back.PresetName.c_str()), name);
        EXPECT_EQ(back.SmoothTolerance, 2.5);
    }
}

// ConfigDir is a subfolder so that a name escaping through ".." would land in m_dir, where the
// empty-listing check below would catch it.
TEST_F(PresetTest, UnsafeNamesAreRefused)
{
    QDir(m_dir.path()).mkdir("sub");
    m_settings.ConfigDir = m_dir.filePath("sub");
    // Refused are path separators, leading dots, "..", empty names, control characters, and
    // leading or trailing blanks; "a.b" and an inner blank pass, "x.." does not.
    const QStringList bad = {"../x", "..", "a/b", "a\\b", ".hidden", "", "x\ny", QString("tab\there"),
                             "x/../../y", "..hidden", " lead", "trail ", " "};
    CVecOptions o;
    o.PresetName = "untouched";
    for (const QString& name : bad) {
        EXPECT_FALSE(IsValidPresetName(name)) << name.toStdString();
        EXPECT_EQ(m_settings.SavePreset(o, name), 1) << name.toStdString();
        EXPECT_FALSE(m_settings.LastPresetError.isEmpty());
        CVecOptions record = o;
        EXPECT_EQ(m_settings.LoadPreset(record, name), 1);
        // A refused load must not touch the record it was given.
        EXPECT_TRUE(record == o);
        EXPECT_EQ(m_settings.DeletePresetFile(name), 1);
        EXPECT_FALSE(m_settings.IsPresetPredefined(name));
    }
    EXPECT_TRUE(Files().isEmpty());  // nothing landed beside the folder
    EXPECT_TRUE(QDir(m_dir.filePath("sub")).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(IsValidPresetName("a.b"));
    EXPECT_TRUE(IsValidPresetName("inner blank"));
    EXPECT_FALSE(IsValidPresetName("x.."));
}

// Failed loads return without changing the caller's record: 1 for a missing file, 2 for a file
// with no PresetName.
TEST_F(PresetTest, FailedLoadsLeaveTheRecordAlone)
{
    CVecOptions record;
    record.PresetName = "mine";
    record.WidthLimit = 9;
    const CVecOptions before = record;
    EXPECT_EQ(m_settings.LoadPreset(record, "missing"), 1);
    EXPECT_TRUE(record == before);
    Write("Nameless.vpf", "[Options]\nWidthLimit = 3\n");
    EXPECT_EQ(m_settings.LoadPreset(record, "Nameless"), 2);
    EXPECT_TRUE(record == before);
    Write("Empty.vpf", "");
    EXPECT_EQ(m_settings.LoadPreset(record, "Empty"), 2);
    // 2 << 20 is 2 MiB of ';' after a valid header; the file is refused with 1 before any value
    // reaches the record.
    Write("Huge.vpf", QByteArray("[Options]\nPresetName = Huge\n") + QByteArray(2 << 20, ';'));
    EXPECT_EQ(m_settings.LoadPreset(record, "Huge"), 1);
    EXPECT_TRUE(record == before);
    // A null record is refused with 1 and an error message.
    EXPECT_EQ(m_settings.LoadPreset(nullptr, "Empty"), 1);
    EXPECT_FALSE(m_settings.LastPresetError.isEmpty());
}

// Keys absent from the file take the reader's defaults, which differ from the fallback file:
// GridStep is 1.0 here, not 0.01. CRLF line ends are accepted.
TEST_F(PresetTest, MissingAndMalformedKeysTakeReaderDefaults)
{
    Write("Bare.vpf", "[Options]\r\nPresetName = Bare\r\n");
    CVecOptions o;
    ASSERT_EQ(m_settings.LoadPreset(o, "Bare"), 0);
    EXPECT_EQ(o.SmoothTolerance, 1.5);
    EXPECT_EQ(o.GridStep, 1.0);
    EXPECT_EQ(o.WidthLimit, 64);
    EXPECT_EQ(o.MinIsoContLen, 3.0);
    EXPECT_TRUE(o.IsSmooth);
    EXPECT_FALSE(o.IsPredefined);
    EXPECT_EQ(o.MinAngle, 1.3089969754219055);

    // Section and key names match regardless of case. A number that does not parse reads as 0, so
    // "abc", "nan" and "1,5" give 0.0. An integer takes its leading digits, so "12abc" gives 12.
    // "false" and "yes" read as booleans, and an empty value gives 0.
    Write("Odd.vpf", "[options]\nPRESETNAME = Odd\nSmoothTolerance = abc\nWidthLimit = 12abc\n"
                     "MaxGapLen = nan\nAzimutBase = 1,5\nIsSmooth = false\nIsOrtho = yes\n"
                     "VecMode = \n");
    ASSERT_EQ(m_settings.LoadPreset(o, "Odd"), 0);
    EXPECT_EQ(o.PresetName, "Odd");
    EXPECT_EQ(o.SmoothTolerance, 0.0);
    EXPECT_EQ(o.WidthLimit, 12);
    EXPECT_EQ(o.MaxGapLen, 0.0);
    EXPECT_EQ(o.AzimutBase, 0.0);
    EXPECT_FALSE(o.IsSmooth);
    EXPECT_TRUE(o.IsOrtho);
    EXPECT_EQ(o.VecMode, 0);
}

// A save or copy stopped part-way leaves a file that ends inside a line, whose last value
// may be a fragment ("0.12" of "0.123456"); such a file is refused. A file that ends at a
// line end reads as before: keys an older file lacks take the reader defaults.
TEST_F(PresetTest, FilesCutInsideALineAreRefused)
{
    // Every prefix of a saved file, with LF and with CRLF line ends, is loaded in turn.
    CVecOptions saved;
    saved.WidthLimit = 12345;
    saved.GridStep = 0.123456;
    saved.SmoothTolerance = 2.345678;
    ASSERT_EQ(m_settings.SavePreset(saved, "Whole"), 0);
    const QByteArray lf = Read("Whole.vpf");
    QByteArray crlf = lf;
    crlf.replace("\n", "\r\n");
    for (const QByteArray& whole : {lf, crlf}) {
        // Starting at one byte skips the empty file, which returns 2, as the previous test shows.
        for (int n = 1; n < whole.size(); ++n) {
            const QByteArray cut = whole.left(n);
            Write("Cut.vpf", cut);
            CVecOptions record;
            record.PresetName = "untouched";
            const int result = m_settings.LoadPreset(record, "Cut");
            // A prefix that ends at a line end may load, or return 2 when it has no name yet, for
            // example "[Options]\n"; only 1 is ruled out.
            if (cut.endsWith('\n')) {
                EXPECT_NE(result, 1) << cut.constData();
                continue;
            }
            EXPECT_EQ(result, 1) << "cut after " << n << " bytes read as a preset";
            EXPECT_EQ(record.PresetName, "untouched");
            EXPECT_TRUE(m_settings.LastPresetError.contains("cut short")) << n;
        }
    }
    // A crash can leave the tail of a file filled with NUL bytes.
    Write("Zeros.vpf", lf.left(lf.size() - 4) + QByteArray(4, '\0') + "\n");
    CVecOptions record;
    EXPECT_EQ(m_settings.LoadPreset(record, "Zeros"), 1);
    EXPECT_TRUE(m_settings.LastPresetError.contains("NUL"));
    // Blanks after the last line end are no cut line.
    Write("Blanks.vpf", lf + " \t\r\n  ");
    ASSERT_EQ(m_settings.LoadPreset(record, "Blanks"), 0);
    EXPECT_EQ(record.GridStep, 0.123456);
    EXPECT_EQ(record.WidthLimit, 12345);
}

// A name is matched against files without regard to case: PresetPath finds the existing
// "Drawing.vpf" for "drawing", while ExactPresetPath builds its path from the spelling given.
TEST_F(PresetTest, NamesMatchFilesWithoutRegardToCase)
{
    ASSERT_EQ(m_settings.UpdatePresetList(), 1);  // writes Drawing.vpf
    CVecOptions o;
    ASSERT_EQ(m_settings.LoadPreset(o, "drawing"), 0);
    EXPECT_EQ(o.PresetName, "Drawing");
    EXPECT_TRUE(m_settings.IsPresetPredefined("DRAWING"));
    EXPECT_EQ(m_settings.PresetPath("drawing"), Path("Drawing.vpf"));
    EXPECT_EQ(m_settings.ExactPresetPath("drawing"), Path("drawing.vpf"));
    // The mixed-case delete removes Drawing.vpf, so deleting again returns 1.
    EXPECT_EQ(m_settings.DeletePresetFile("DrAwInG"), 0);
    EXPECT_EQ(m_settings.DeletePresetFile("Drawing"), 1);
}

TEST_F(PresetTest, FailedWritesAreReportedAndKeepTheOldFile)
{
    CVecOptions o;
    ASSERT_EQ(m_settings.SavePreset(o, "Keep"), 0);
    const QByteArray before = Read("Keep.vpf");
    // A folder in the way of the target: the rename must fail.
    QDir(m_dir.path()).mkdir("Blocked.vpf");
    EXPECT_EQ(m_settings.SavePreset(o, "Blocked"), 1);
    EXPECT_FALSE(m_settings.LastPresetError.isEmpty());
    EXPECT_EQ(Read("Keep.vpf"), before);

    CVecSettings nowhere;
    // A folder below a plain file cannot be created, so both saving and writing the fallback fail.
    nowhere.ConfigDir = m_dir.filePath("Keep.vpf/sub");  // below a plain file
    EXPECT_EQ(nowhere.SavePreset(o, "x"), 1);
    EXPECT_EQ(nowhere.UpdatePresetList(), 0);  // fallback could not be written
    EXPECT_TRUE(nowhere.PresetNames.isEmpty());
    // The fallback is still applied in memory even though the listing returns 0 and no names.
    EXPECT_EQ(nowhere.CurrentOptions.PresetName, "Drawing");
}

// A save stopped short by a full disk or a file size limit must say so and keep the
// preset that was there.
TEST_F(PresetTest, WritesStoppedShortAreReportedAndKeepTheOldFile)
{
    // A save cut short by a file size limit must return 1 with a "Cannot write" message, leave the
    // old Keep.vpf byte-for-byte as it was, and leave no temporary file.
    CVecOptions o;
    ASSERT_EQ(m_settings.SavePreset(o, "Keep"), 0);
    const QByteArray before = Read("Keep.vpf");
    o.SmoothTolerance = 9.5;
    // The limit is set in a child so that it binds no other output of the test program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        // 100 bytes is less than a whole preset file; the fallback text above alone is several
        // times longer.
        const rlimit limit{100, 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool reported = m_settings.SavePreset(o, "Keep") == 1 &&
                              m_settings.LastPresetError.contains(QLatin1String("Cannot write"));
        // _exit ends the child without running the test framework's exit handlers, which belong to
        // the parent.
        _exit(reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was not reported";
    EXPECT_EQ(Read("Keep.vpf"), before);
    EXPECT_EQ(Files(), QStringList{"Keep.vpf"});
}

// Under a German locale, whose decimal separator is a comma, a saved file must still use points
// and load back exactly.
TEST_F(PresetTest, NumbersIgnoreTheProcessLocale)
{
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/locales.sh makes it)";
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    CVecOptions o;
    o.SmoothTolerance = 1.25;
    o.GridStep = 0.5;
    const int saved = m_settings.SavePreset(o, "Komma");
    CVecOptions back;
    const int loaded = m_settings.LoadPreset(back, "Komma");
    const QByteArray text = Read("Komma.vpf");
    // Both locales are restored before any ASSERT, so a failing check cannot leave later tests
    // running under German rules.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
    ASSERT_EQ(saved, 0);
    ASSERT_EQ(loaded, 0);
    EXPECT_TRUE(text.contains("SmoothTolerance = 1.250000\n"));
    EXPECT_FALSE(text.contains(','));
    EXPECT_EQ(back.SmoothTolerance, 1.25);
    EXPECT_EQ(back.GridStep, 0.5);
}

// The built-in presets shipped as resources carry the documented values.
TEST(BuiltInPresets, ResourcesMatchTheirTable)
{
    struct Row
    {
        const char* name;
        int units, bezier, vecMode, arc, ortho;
        double smooth, deadEnd, maxGap, minArc;
    };
    // Columns follow Row: units, bezier, vecMode, arc and ortho, then the smooth, dead-end,
    // max-gap and min-arc lengths.
    const Row rows[] = {
        {"Drawing", 0, 0, 0, 1, 1, 1.5, 3, 10, 50},     {"LineArt", 4, 0, 0, 0, 0, 1.5, 5, 10, 50},
        {"LineArt Splines", 4, 1, 0, 0, 0, 1.5, 5, 10, 50}, {"Map", 0, 0, 0, 0, 0, 1.5, 3, 10, 50},
        {"Outline", 0, 0, 1, 0, 0, 1.2, 0, 0, 0},      {"Outline Splines", 0, 1, 1, 0, 0, 1.5, 0, 0, 0},
        {"Photo", 0, 1, 1, 0, 0, 1.2, 0, 0, 0},
    };
    for (const Row& r : rows) {
        QFile f(QStringLiteral(":/presets/%1.vpf").arg(QLatin1String(r.name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << r.name;
        const QByteArray text = f.readAll();
        // The resource files use CRLF line ends, so this checks that ParsePresetText accepts them.
        EXPECT_TRUE(text.contains("\r\n"));
        CVecOptions o;
        ASSERT_EQ(ParsePresetText(text, o), 0) << r.name;
        EXPECT_EQ(o.PresetName, r.name);
        EXPECT_TRUE(o.IsPredefined);
        EXPECT_EQ(o.UnitsType, r.units) << r.name;
        EXPECT_EQ(o.IsBezier, r.bezier != 0) << r.name;
        EXPECT_EQ(o.VecMode, r.vecMode) << r.name;
        EXPECT_EQ(o.IsArcRecognize, r.arc != 0) << r.name;
        EXPECT_EQ(o.IsOrtho, r.ortho != 0) << r.name;
        EXPECT_EQ(o.SmoothTolerance, r.smooth) << r.name;
        EXPECT_EQ(o.DeadEndContLen, r.deadEnd) << r.name;
        EXPECT_EQ(o.MaxGapLen, r.maxGap) << r.name;
        EXPECT_EQ(o.MinArcLength, r.minArc) << r.name;
        // MinAngle must match 1.3089969 exactly, so the resource text carries more than the six
        // decimals that SavePreset writes.
        EXPECT_EQ(o.MinAngle, 1.3089969);
        EXPECT_EQ(o.GridStep, 1.0);
        EXPECT_EQ(o.WidthLimit, 64);
        EXPECT_TRUE(o.IsSmartTrace && o.IsSmooth);
    }
}
