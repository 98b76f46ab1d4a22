/*
 * Tests the settings table that CVecSettings keeps and how its values get in and out of an INI
 * file. Each row of the table binds a group/key path to one member, with a type and a default.
 * SettingsFileTest gives each test its own temporary folder, and Bind points ConfigDir at it
 * before Load, so every read and write goes to "Quillforge Lite.ini" there. The tests cover how
 * texts convert to values, non-finite doubles, files cut short, non-ASCII texts, a decimal-comma
 * locale, failed or short saves, a device in place of the file, CAppSettings' own folder, and an
 * empty ConfigDir.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryDir>
#include <clocale>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <map>

#include "app/CAppSettings.h"
#include "app/CVecSettings.h"
#include "platform/SysColor.h"
#include "tests/app/SettingsTestHome.h"

namespace {

// Runs before any test body: the environment points at a private home.
const QString& g_home = SettingsTestHome();

// Each test gets a fresh QTemporaryDir, which QTemporaryDir deletes together with its contents
// when the fixture is destroyed, so no test sees another's file.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // If the folder could not be made, the test stops here rather than binding settings to an
        // invalid path.
        ASSERT_TRUE(m_dir.isValid());
        // The helpers below open "Quillforge Lite.ini", the same name as set here, and the tests
        // expect IniPath to end in it.
        QCoreApplication::setApplicationName(QStringLiteral("Quillforge Lite"));
    }
    // A settings object bound to the temporary folder and loaded from it.
    void Bind(CVecSettings& s) const
    {
        // ConfigDir must be set before Load, or Load would not look in the temporary folder.
        s.ConfigDir = m_dir.path();
        s.Load();
    }
    // Gives an empty string when the file is missing or unreadable, so a later contains() check
    // fails instead of the test crashing.
    QString IniText() const
    {
        QFile f(m_dir.filePath(QStringLiteral("Quillforge Lite.ini")));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }
    void WriteIni(const QByteArray& text) const
    {
        QFile f(m_dir.filePath(QStringLiteral("Quillforge Lite.ini")));
        // A failed ASSERT inside a void helper leaves only this helper, not the calling test,
        // which then goes on with the old file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QTemporaryDir m_dir;
};

// Restores the C and Qt locales when a test switched them.
class CLocaleSwitch
{
public:
    // On failure both locales stay as they were. On success the Qt default is German whatever name
    // was passed. The destructor resets both even when To failed.
    bool To(const char* name)
    {
        if (std::setlocale(LC_ALL, name) == nullptr)
            return false;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        return true;
    }
    ~CLocaleSwitch()
    {
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());
    }
};

}  // namespace

TEST(SettingsTable, HoldsEveryKeyOnceInFifteenGroups)
{
    CVecSettings s;
    ASSERT_EQ(s.SettingsItems.size(), 119u);
    QSet<QString> keys, groups;
    QSet<const void*> members;
    for (const CSettingsItem& item : s.SettingsItems) {
        keys.insert(item.Path());
        groups.insert(item.Group);
        // Collecting the member pointers catches two rows that would write the same field, which a
        // count of keys alone would miss.
        members.insert(item.Member);
        EXPECT_NE(item.Member, nullptr);
    }
    EXPECT_EQ(keys.size(), 119);
    EXPECT_EQ(members.size(), 119);  // no two rows write one member
    EXPECT_EQ(groups, (QSet<QString>{"Options", "ImageInfo", "VectorEditor", "LineDetector", "Backup",
                                     "ViewSettings", "ViewerOptions", "ZValueOptions", "RasterFormat",
                                     "VectorFormat", "DXF", "SVGOptions", "ArcInfoShape", "XYZ", "ILDA"}));
    EXPECT_EQ(s.SettingsItems.front().Path(), "Options/PresetName");
    EXPECT_EQ(s.SettingsItems.front().Type, CSettingsItem::Text8);
    EXPECT_EQ(s.SettingsItems.back().Path(), "ILDA/IsDontShowAgainOptionsILDA");
    // Row 25 is checked exactly: its key, its double default and that its Member is the address of
    // CurrentOptions.MinAngle.
    EXPECT_EQ(s.SettingsItems[25].Key, "ArcMinAngle");
    EXPECT_EQ(s.SettingsItems[25].DefaultDouble, 1.3089969754219055);
    EXPECT_EQ(s.SettingsItems[25].Member, &s.CurrentOptions.MinAngle);
}

TEST(SettingsTable, UnloadedObjectHasColourDefaultsAndRecordDefaults)
{
    CVecSettings s;
    EXPECT_EQ(s.RasterFgColor, static_cast<int>(RGB(128, 128, 128)));
    EXPECT_EQ(s.RasterBgColor, static_cast<int>(RGB(255, 255, 255)));
    // Only this colour depends on the platform's system colour, so it is compared through
    // GetSysColor rather than a fixed RGB.
    EXPECT_EQ(s.ViewBgColor, static_cast<int>(GetSysColor(COLOR_ACTIVEBORDER)));
    EXPECT_EQ(s.PolyColor, static_cast<int>(RGB(0, 0, 255)));
    EXPECT_EQ(s.ClosedPolyColor, static_cast<int>(RGB(0, 51, 153)));
    EXPECT_EQ(s.SelPolyColor, static_cast<int>(RGB(255, 0, 0)));
    EXPECT_EQ(s.ArcColor, static_cast<int>(RGB(255, 104, 32)));
    EXPECT_EQ(s.CircleColor, static_cast<int>(RGB(0, 255, 0)));
    EXPECT_EQ(s.IzolineColor, static_cast<int>(RGB(204, 0, 0)));
    EXPECT_FALSE(s.IsNativePolylinesColors);
    EXPECT_TRUE(s.IsNativePolygonesColors);
    EXPECT_FALSE(s.IsFrame);
    EXPECT_TRUE(s.CurrentOptions == CVecOptions());
    // IniPath stays empty until Load resolves it.
    EXPECT_TRUE(s.IniPath.isEmpty());
}

TEST_F(SettingsFileTest, MissingFileGivesTableDefaults)
{
    CVecSettings s;
    // These values are set before loading to show that Load with no file resets each row to its
    // table default (99 to 1.5, 3 to 64, colour 0 to the system colour) instead of keeping what
    // was there.
    s.CurrentOptions.SmoothTolerance = 99;
    s.CurrentOptions.WidthLimit = 3;
    s.ViewBgColor = 0;
    Bind(s);
    EXPECT_TRUE(s.IniPath.endsWith(QStringLiteral("/Quillforge Lite.ini")));
    EXPECT_DOUBLE_EQ(s.CurrentOptions.SmoothTolerance, 1.5);
    EXPECT_EQ(s.CurrentOptions.WidthLimit, 64);
    EXPECT_EQ(s.CurrentOptions.PresetName, "Drawing");
    EXPECT_TRUE(s.CurrentOptions.IsPredefined);
    EXPECT_TRUE(s.CurrentOptions.IsOrtho);
    EXPECT_DOUBLE_EQ(s.CurrentOptions.GridStep, 0.01);
    EXPECT_EQ(s.CurrentOptions.MinAngle, 1.3089969754219055);
    EXPECT_EQ(s.ViewBgColor, static_cast<int>(GetSysColor(COLOR_ACTIVEBORDER)));
    EXPECT_EQ(s.FileExt, "xyz");
    EXPECT_EQ(s.FormatType, 5);
    EXPECT_TRUE(s.LastUsedOpenPath.isEmpty());
}

TEST_F(SettingsFileTest, SaveWritesKeysAsText)
{
    CVecSettings s;
    Bind(s);
    ASSERT_TRUE(s.Save());
    const QString text = IniText();
    EXPECT_TRUE(text.contains(QStringLiteral("[Options]")));
    // Doubles are written with six decimals, so 1.5 becomes "1.500000". Either line ending is
    // accepted.
    EXPECT_TRUE(text.contains(QStringLiteral("\nSmoothTolerance=1.500000\n")) ||
                text.contains(QStringLiteral("\nSmoothTolerance=1.500000\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("[Backup]\nIsBackup=1")) ||
                text.contains(QStringLiteral("[Backup]\r\nIsBackup=1")));
    EXPECT_TRUE(text.contains(QStringLiteral("ArcMinAngle=1.308997")));
    EXPECT_TRUE(text.contains(QStringLiteral("WidthLimit=64")));
    EXPECT_TRUE(text.contains(QStringLiteral("PresetName=Drawing")));
    EXPECT_TRUE(text.contains(QStringLiteral("[ViewSettings]")));
    EXPECT_TRUE(text.contains(QStringLiteral("IsBezier=0")));

    CVecSettings back;
    Bind(back);
    // The stored text is 1.308997, so reading it back gives exactly 1.308997 and not the table
    // default 1.3089969754219055.
    EXPECT_EQ(back.CurrentOptions.MinAngle, 1.308997);  // six decimals survive, no more
}

TEST_F(SettingsFileTest, TextsConvertAsTheyAlwaysHave)
{
    // Traced rules: "0", "false" and an empty value read as false; "yes", "1" and "true" read as
    // true; "abc" for an int reads as 0; a key the table lacks survives Save.
    WriteIni("[Options]\nSmooth=0\nSmartTrace=false\nIsBezier=\nOrthoRec=yes\nArcRec=1\n"
             "LeastSquareApprox=true\nWidthLimit=abc\nVecMode=1\nSmoothTolerance=2.25\n"
             "UnknownKey=kept\n");
    CVecSettings s;
    Bind(s);
    EXPECT_FALSE(s.CurrentOptions.IsSmooth);
    EXPECT_FALSE(s.CurrentOptions.IsSmartTrace);
    EXPECT_FALSE(s.CurrentOptions.IsBezier);
    EXPECT_TRUE(s.CurrentOptions.IsOrtho);
    EXPECT_TRUE(s.CurrentOptions.IsArcRecognize);
    EXPECT_TRUE(s.CurrentOptions.LeastSquareApprox);
    EXPECT_EQ(s.CurrentOptions.WidthLimit, 0);  // letters read as 0, not the default
    EXPECT_EQ(s.CurrentOptions.VecMode, 1);
    EXPECT_EQ(s.CurrentOptions.SmoothTolerance, 2.25);
    ASSERT_TRUE(s.Save());
    EXPECT_TRUE(IniText().contains(QStringLiteral("UnknownKey=kept")));
}

TEST_F(SettingsFileTest, DoublesThatAreNoFiniteNumberReadAsZero)
{
    // Qt's conversion takes these texts as not-a-number or infinite; a grid step of
    // infinity made every snapped coordinate of a run not-a-number.
    WriteIni("[Options]\nSmoothTolerance=nan\nGridStep=inf\nMaxGapLen=-inf\nBridgeContLen=1e400\n"
             "AzimutBase=1e308\n[LineDetector]\nMaxAngle=NaN\n");
    CVecSettings s;
    Bind(s);
    EXPECT_EQ(s.CurrentOptions.SmoothTolerance, 0.0);
    EXPECT_EQ(s.CurrentOptions.GridStep, 0.0);
    EXPECT_EQ(s.CurrentOptions.MaxGapLen, 0.0);
    EXPECT_EQ(s.CurrentOptions.BridgeContLen, 0.0);
    EXPECT_EQ(s.CurrentOptions.AzimutBase, 1e308);
    EXPECT_EQ(s.MaxAngle, 0.0);
    // ReadDouble follows the same rule: the "inf" text gives 0.0, not the fallback 5.0.
    EXPECT_EQ(s.ReadDouble(QStringLiteral("Options"), QStringLiteral("GridStep"), 5.0), 0.0);
    ASSERT_TRUE(s.Save());
    // The zeroed value is what Save writes back, so the infinite text is gone from the file.
    EXPECT_TRUE(IniText().contains(QStringLiteral("GridStep=0.000000"))) << IniText().toStdString();
}

namespace {

// The member of a row as text, for comparing rows of any type.
QString MemberText(const CSettingsItem& item)
{
    // Each member is rendered as text by its row type. The default branch reads every other type,
    // such as Text8, as a std::string. Doubles use 17 significant digits so that any difference
    // shows.
    switch (item.Type) {
    case CSettingsItem::Int: return QString::number(*static_cast<const int*>(item.Member));
    case CSettingsItem::Bool: return QString::number(*static_cast<const bool*>(item.Member));
    case CSettingsItem::Double: return QString::number(*static_cast<const double*>(item.Member), 'g', 17);
    case CSettingsItem::Text: return *static_cast<const QString*>(item.Member);
    default: return QString::fromStdString(*static_cast<const std::string*>(item.Member));
    }
}

}  // namespace

// A settings file cut off at any byte (a copy stopped early, a full disk) must give each
// setting either its saved value or its default, never a fragment of the saved value such
// as "SmoothTolerance=2.5" of "2.500000" or an empty one of "SmoothTolerance=".
TEST_F(SettingsFileTest, CutFilesGiveSavedValuesOrDefaults)
{
    CVecSettings saved;
    Bind(saved);
    saved.CurrentOptions.SmoothTolerance = 2.345678;
    saved.CurrentOptions.WidthLimit = 12345;
    saved.CurrentOptions.IsSmooth = false;
    saved.CurrentOptions.PresetName = "Mine";
    saved.CannyHighThreshold = 77.125;
    saved.RasterFgColor = 1234567;
    saved.LastUsedOpenPath = QStringLiteral("/maps/sheet 12.png");
    saved.FileExt = QStringLiteral("pts");
    saved.FormatType = 4;
    ASSERT_TRUE(saved.Save());
    QFile file(m_dir.filePath(QStringLiteral("Quillforge Lite.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    CVecSettings defaults;
    // Load without ConfigDir finds no file, so this object holds each row's default.
    defaults.Load();  // no configuration folder: every row takes its default
    CVecSettings wholeRead;
    Bind(wholeRead);
    // n runs from 0 (an empty file) to one byte short of the whole file. Rows are compared by
    // index, which works because each object builds the same table in the same order.
    for (int n = 0; n < whole.size(); ++n) {
        WriteIni(whole.left(n));
        CVecSettings cut;
        Bind(cut);
        for (size_t row = 0; row < cut.SettingsItems.size(); ++row) {
            const CSettingsItem& item = cut.SettingsItems[row];
            const QString got = MemberText(item);
            if (got != MemberText(wholeRead.SettingsItems[row]) &&
                got != MemberText(defaults.SettingsItems[row]))
                ADD_FAILURE() << "cut after " << n << " bytes: " << item.Path().toStdString() << " = "
                              << got.toStdString();
        }
    }
}

TEST_F(SettingsFileTest, NonAsciiTextsSurvive)
{
    CVecSettings s;
    Bind(s);
    s.LastUsedOpenPath = QStringLiteral("/home/ærø/Карты/地図 1, 2.png");
    s.CurrentOptions.PresetName = "Straße, Ærø";
    ASSERT_TRUE(s.Save());
    CVecSettings back;
    Bind(back);
    EXPECT_EQ(back.LastUsedOpenPath, s.LastUsedOpenPath);
    EXPECT_EQ(back.CurrentOptions.PresetName, "Straße, Ærø");
}

TEST_F(SettingsFileTest, RoundTripUnderDecimalCommaLocale)
{
    CLocaleSwitch locale;
    // Skips when the C library cannot switch; the destructor still restores the C locales.
    if (!locale.To("de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/locales.sh makes it)";
    CVecSettings s;
    Bind(s);
    // A distinct value with at most six decimals in every double member.
    std::map<double*, double> expected;
    int k = 0;
    for (const CSettingsItem& item : s.SettingsItems) {
        if (item.Type != CSettingsItem::Double)
            continue;
        double* member = static_cast<double*>(item.Member);
        // n / 1e6 is the double nearest to the six-decimal text of n millionths.
        const long long n = 1234500000LL + k * 125LL - (k % 3) * 2000000000LL;
        *member = static_cast<double>(n) / 1e6;
        expected[member] = *member;
        ++k;
    }
    // At least 20 double rows must exist, so the check covers a real spread of members.
    ASSERT_GE(k, 20);
    ASSERT_TRUE(s.Save());
    const QString text = IniText();
    // SmoothTolerance took k = 0, so it is written as 1234.500000 with a dot even under the German
    // locale. No comma form may appear.
    EXPECT_TRUE(text.contains(QStringLiteral("SmoothTolerance=1234.500000"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("1234,5")));

    CVecSettings back;
    Bind(back);
    int i = 0;
    for (size_t row = 0; row < back.SettingsItems.size(); ++row) {
        const CSettingsItem& item = back.SettingsItems[row];
        if (item.Type != CSettingsItem::Double)
            continue;
        // The map is keyed by the members of s. The same row of s gives the key for each member of
        // back.
        const double* original = static_cast<double*>(s.SettingsItems[row].Member);
        EXPECT_EQ(*static_cast<double*>(item.Member), expected[const_cast<double*>(original)])
            << item.Path().toStdString();
        ++i;
    }
    EXPECT_EQ(i, k);
}

TEST_F(SettingsFileTest, UnwritableFileIsReported)
{
    CVecSettings s;
    // A path below a plain file cannot be created, not even by root.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // ConfigDir lies below a plain file, so the folder can never be created. Load still yields
    // defaults, and Save must report false.
    s.ConfigDir = m_dir.filePath(QStringLiteral("blocker/sub"));
    s.Load();
    EXPECT_DOUBLE_EQ(s.CurrentOptions.SmoothTolerance, 1.5);
    EXPECT_FALSE(s.Save());
    CVecSettings neverLoaded;
    // An object never loaded has no IniPath, so Save fails as well.
    EXPECT_FALSE(neverLoaded.Save());
}

// A save that the disk or a file size limit stops short must say so and keep the file
// that was there.
TEST_F(SettingsFileTest, SavesStoppedShortAreReportedAndKeepTheOldFile)
{
    CVecSettings s;
    Bind(s);
    ASSERT_TRUE(s.Save());
    const QString before = IniText();
    // 20000 characters push the file past the 3000-byte limit set in the child.
    s.LastUsedOpenPath = QString(20000, QLatin1Char('p'));
    // The limit is set in a child so that it binds no other output of the test program.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child, so Save itself sees the failure.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{3000, 3000};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code is inverted: 0 means Save reported failure. _exit skips the handlers the
        // child inherited from the test program.
        _exit(s.Save() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed save was reported as success";
    // After the failed save the old text is intact, and no side file, hidden ones included, is
    // left beside it.
    EXPECT_EQ(IniText(), before);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Quillforge Lite.ini"});
    // With room enough the same save goes through.
    ASSERT_TRUE(s.Save());
    CVecSettings back;
    Bind(back);
    EXPECT_EQ(back.LastUsedOpenPath, s.LastUsedOpenPath);
}

// A device in the settings file's place never ends: loading and saving must not read it.
TEST_F(SettingsFileTest, DeviceInPlaceOfTheFileIsNotRead)
{
    if (!QFileInfo::exists(QStringLiteral("/dev/zero")))
        GTEST_SKIP() << "no /dev/zero";
    const QString ini = m_dir.filePath(QStringLiteral("Quillforge Lite.ini"));
    // The settings path is a symbolic link to an endless device.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), ini));
    CVecSettings s;
    Bind(s);
    // Load ignores the device and keeps the default 64. Save fails and leaves the link in place
    // rather than replacing it.
    EXPECT_EQ(s.CurrentOptions.WidthLimit, 64);
    EXPECT_FALSE(s.Save());
    EXPECT_EQ(QFileInfo(ini).symLinkTarget(), QStringLiteral("/dev/zero"));
}

TEST_F(SettingsFileTest, TypedReadsAndWrites)
{
    CVecSettings s;
    Bind(s);
    // After each Write, the matching Read returns the written value. A missing key returns its
    // fallback, here "d".
    s.WriteInt(QStringLiteral("Options"), QStringLiteral("VecMode"), 1);
    s.WriteBool(QStringLiteral("DXF"), QStringLiteral("DxfLineMode"), true);
    s.WriteDouble(QStringLiteral("LineDetector"), QStringLiteral("MaxAngle"), 12.5);
    EXPECT_EQ(s.ReadInt(QStringLiteral("Options"), QStringLiteral("VecMode"), 0), 1);
    EXPECT_TRUE(s.ReadBool(QStringLiteral("DXF"), QStringLiteral("DxfLineMode"), false));
    EXPECT_EQ(s.ReadDouble(QStringLiteral("LineDetector"), QStringLiteral("MaxAngle"), 0), 12.5);
    EXPECT_EQ(s.ReadText(QStringLiteral("XYZ"), QStringLiteral("Nothing"), QStringLiteral("d")), "d");
}

TEST(AppSettings, MakesItsOwnConfigFolder)
{
    ASSERT_FALSE(g_home.isEmpty());
    const QString expected = g_home + QStringLiteral("/config/Halvorsted/Quillforge Lite");
    // The folder is removed first, so the constructor of first has to create it.
    QDir(expected).removeRecursively();
    {
        CAppSettings first;
        EXPECT_EQ(first.ConfigDir, QDir::toNativeSeparators(expected));
        // The constructor also sets the organization and application names that the path is built
        // from.
        EXPECT_TRUE(QDir(expected).exists());
        EXPECT_EQ(QCoreApplication::organizationName(), "Halvorsted");
        EXPECT_EQ(QCoreApplication::applicationName(), "Quillforge Lite");
    }
    CAppSettings second;  // the folder exists now and stays as it is
    EXPECT_EQ(second.ConfigDir, QDir::toNativeSeparators(expected));
    // AppSettings() returns the same object on every call.
    EXPECT_EQ(&AppSettings(), &AppSettings());
    EXPECT_EQ(AppSettings().ConfigDir, second.ConfigDir);
    EXPECT_EQ(DefaultViewBgColor(), kActiveBorderColor);
    AppSettings().Load();
    // After Load, the settings file lies under the private test home.
    EXPECT_TRUE(AppSettings().IniPath.startsWith(g_home));
}

TEST_F(SettingsFileTest, NoConfigFolderMeansNoSettingsFileAnywhere)
{
    // An empty folder must not turn into "/Quillforge Lite.ini" at the file-system root.
    CVecSettings s;
    // With ConfigDir empty, Load takes the defaults (3 back to 64) and leaves IniPath empty.
    s.ConfigDir.clear();
    s.CurrentOptions.WidthLimit = 3;
    s.Load();
    EXPECT_TRUE(s.IniPath.isEmpty());
    EXPECT_EQ(s.CurrentOptions.WidthLimit, 64);
    EXPECT_FALSE(s.Save());
    s.WriteInt(QStringLiteral("Options"), QStringLiteral("VecMode"), 1);
    // With no file, WriteInt leaves nothing that ReadInt can find, so the fallback 7 comes back.
    EXPECT_EQ(s.ReadInt(QStringLiteral("Options"), QStringLiteral("VecMode"), 7), 7);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/Quillforge Lite.ini")));
}
