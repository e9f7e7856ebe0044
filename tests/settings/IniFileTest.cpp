// The settings file object: reading and writing keys with the profile semantics, keeping every
// other line's bytes, encodings, refused and interrupted writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "settings/IniFile.h"
#include "settings/Settings.h"

namespace ramelo {
namespace {

// Every test gets a fresh folder in which the settings file does not exist until put() or a write
// makes it. dir_ has to be declared before path_, whose initializer uses it.
class IniFileTest : public ::testing::Test {
  protected:
    QTemporaryDir dir_;
    QString path_ = dir_.filePath(QStringLiteral("RAMELO1.ini"));

    // Replaces the whole file. The QFile closes at the end of the function, so the bytes are on
    // file before the test reads them. A failed open is reported, but returns from put() only and
    // not from the test.
    void put(const QByteArray& bytes) {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file looks the same as an empty one here; a test that must tell them apart asks
    // QFile::exists.
    QByteArray contents() const {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Hidden and system entries are listed too, so that a temporary file left beside the settings
    // file would show.
    QStringList entries() const {
        return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

// One line of the file and what the three readers make of it. The defaults (20, false, "def")
// differ from the values in the lines, so a result tells whether the line was used.
struct ReadCase {
    const char* line;  // the line in section [Ramelo]
    const char* key;
    int32_t integer;   // ReadInteger with default 20
    bool boolean;      // ReadBool with default false
    const char* text;  // ReadString with default "def"
};

// One matching pair of quotes is taken off and the blanks inside it stay: "\" 26 \"" reads as the
// text " 26 ", which is no integer, so the default 20 comes back. Unmatched quotes remain part of
// the text. $1A and 0x1A are both 16 + 10 = 26. 2147483648 is one more than an int32_t holds and
// gives the default instead of wrapping round.
TEST_F(IniFileTest, ReadsValuesWithoutBlanksQuotesAndLetterCase) {
    // ReadBool follows the integer: any number but 0 is true, and text that is no integer gives
    // the default. The text reader's default appears only where the key is absent, so "TreeWidth="
    // gives an empty text and not "def".
    const ReadCase cases[] = {
        {"TreeWidth=26", "TreeWidth", 26, true, "26"},
        {"TreeWidth=0x1A", "TreeWidth", 26, true, "0x1A"},
        {"TreeWidth=$1A", "TreeWidth", 26, true, "$1A"},
        {"  TreeWidth \t=   26  \t", "TreeWidth", 26, true, "26"},
        {"treewidth=26", "TREEWIDTH", 26, true, "26"},
        {"TreeWidth=\"26\"", "TreeWidth", 26, true, "26"},
        {"TreeWidth='26'", "TreeWidth", 26, true, "26"},
        {"TreeWidth=\" 26 \"", "TreeWidth", 20, false, " 26 "},
        {"TreeWidth=\"26'", "TreeWidth", 20, false, "\"26'"},
        {"TreeWidth=\"", "TreeWidth", 20, false, "\""},
        {"TreeWidth=\"\"", "TreeWidth", 20, false, ""},
        {"TreeWidth=26px", "TreeWidth", 20, false, "26px"},
        {"TreeWidth=", "TreeWidth", 20, false, ""},  // present and empty: not the default text
        {"TreeWidth=   ", "TreeWidth", 20, false, ""},
        {"TreeWidth=2147483648", "TreeWidth", 20, false, "2147483648"},
        {"TreeWidth=-1", "TreeWidth", -1, true, "-1"},
        {"TreeWidth=0", "TreeWidth", 0, false, "0"},
        {"TreeWidth=yes", "TreeWidth", 20, false, "yes"},
        {"TreeWidth=a=b", "TreeWidth", 20, false, "a=b"},
        {"Tree Width=26", "Tree Width", 26, true, "26"},
        {"TreeWidth 26", "TreeWidth", 20, false, "def"},   // no "=": not a key
        {";TreeWidth=26", "TreeWidth", 20, false, "def"},  // a comment
        {"Other=26", "TreeWidth", 20, false, "def"},
    };
    for (const auto& c : cases) {
        put(QByteArray("[Ramelo]\n") + c.line + "\n");
        const TIniFile ini(path_);
        const QString key = QString::fromUtf8(c.key);
        SCOPED_TRACE(c.line);
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Ramelo"), key, 20), c.integer);
        EXPECT_EQ(ini.ReadBool(QStringLiteral("Ramelo"), key, false), c.boolean);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Ramelo"), key, QStringLiteral("def")),
                  QString::fromUtf8(c.text));
    }
}

// The same word is read once with default false and once with default true, which shows that the
// answer comes from the default and not from "yes". The 2 is a number other than 0, so it is true
// against a default of false.
TEST_F(IniFileTest, BooleanWordsGiveTheKeysDefault) {
    put("[Option]\nLeaf=yes\nBranchLengthVar=yes\nRandomTree=2\n");
    const TIniFile ini(path_);
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Option"), QStringLiteral("Leaf"), false));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Option"), QStringLiteral("BranchLengthVar"), true));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Option"), QStringLiteral("RandomTree"), false));
}

// Names of sections are compared without letter case or outer blanks. A line that opens a bracket
// and does not close it ends nothing, so the keys after it still belong to the section above.
TEST_F(IniFileTest, SectionLookupUsesTheFirstMatchingSectionAndStopsAtTheNext) {
    put("Left=1\n"             // before any section: belongs to none
        "[ window ]\nTop=2\n"  // blanks inside the brackets do not count
        "[Ramelo]\nLeft=3\n"
        "[Broken\nWidth=9\n"    // no closing bracket: not a section line
        "[Window]\nLeft=4\n");  // a second Window section is never looked at
    const TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("Top"), 0), 2);
    // Left is in the file before any section and in the second Window section, and neither counts,
    // so the default 0 is returned.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("Left"), 0), 0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("RAMELO"), QStringLiteral("left"), 0), 3);
    // Width=9 comes after "[Broken", which leaves it in the Ramelo section.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Ramelo"), QStringLiteral("Width"), 0), 9);
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    // Made while there is no file; the same object is used again below once put() has written one.
    const TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Ramelo"), QStringLiteral("TreeWidth"), 20), 20);
    EXPECT_EQ(ini.ReadFloat(QStringLiteral("Ramelo"), QStringLiteral("GRate"), 0.87), 0.87);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Memory1"), QStringLiteral("Memo"), QString()),
              QString());
    EXPECT_FALSE(QFile::exists(path_));  // reading makes no file
    put("[Ramelo]\nTreeLength=3\n");
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Ramelo"), QStringLiteral("TreeWidth"), 20), 20);
    // TreeLength is present, but in Ramelo; a key is not looked for outside the section asked for.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Option"), QStringLiteral("TreeLength"), 7), 7);
}

// The two objects share one file and differ only in their locale. Each reads what the other has
// written since it was made, so neither may answer from a copy taken at construction.
TEST_F(IniFileTest, RealsAreWrittenInTheLocalesSeparatorAndReadInEither) {
    TIniFile comma(path_, QLocale(QLocale::German, QLocale::Germany));
    TIniFile point(path_, QLocale::c());
    comma.WriteFloat(QStringLiteral("Ramelo"), QStringLiteral("GRate"), 0.92);
    EXPECT_EQ(contents(), QByteArray("[Ramelo]\nGRate=0,92\n"));
    EXPECT_EQ(point.ReadFloat(QStringLiteral("Ramelo"), QStringLiteral("GRate"), 0.87), 0.92);
    // The same value from another locale is no change: the file keeps its text.
    point.WriteFloat(QStringLiteral("Ramelo"), QStringLiteral("GRate"), 0.92);
    EXPECT_EQ(contents(), QByteArray("[Ramelo]\nGRate=0,92\n"));
    // A whole number is written without separator or decimals.
    point.WriteFloat(QStringLiteral("Ramelo"), QStringLiteral("GRate"), 1.0);
    EXPECT_EQ(contents(), QByteArray("[Ramelo]\nGRate=1\n"));
    point.WriteFloat(QStringLiteral("Ramelo"), QStringLiteral("GRate"), 0.5);
    EXPECT_EQ(contents(), QByteArray("[Ramelo]\nGRate=0.5\n"));
    // The German reader accepts the point as well, so a file can move between desktops with
    // different languages.
    EXPECT_EQ(comma.ReadFloat(QStringLiteral("Ramelo"), QStringLiteral("GRate"), 0.87), 0.5);
}

TEST_F(IniFileTest, TextIsCutAt2047CharactersAndKeptEmptyWhenEmpty) {
    TIniFile ini(path_);
    // 3000 characters are stored and 2047 come back, without an error.
    const QString longName(3000, u'w');
    ini.WriteString(QStringLiteral("Memory1"), QStringLiteral("Memo"), longName);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Memory1"), QStringLiteral("Memo"), QString()),
              longName.left(2047));
    // The blanks go into the file as they are and read back as an empty text. The default "x" is
    // not used, because the key is there.
    ini.WriteString(QStringLiteral("Memory1"), QStringLiteral("Memo"), QStringLiteral("    "));
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("Memory1"), QStringLiteral("Memo"), QStringLiteral("x")),
        QString());
    // Blanks already read as the empty name: writing it again changes nothing.
    ini.WriteString(QStringLiteral("Memory1"), QStringLiteral("Memo"), QString());
    EXPECT_EQ(contents(), QByteArray("[Memory1]\nMemo=    \n"));
    // Here the key is absent, which is not the same as empty, so writing an empty text does add
    // the section and the line.
    ini.WriteString(QStringLiteral("Memory2"), QStringLiteral("Memo"), QString());
    EXPECT_EQ(contents(), QByteArray("[Memory1]\nMemo=    \n[Memory2]\nMemo=\n"));
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("Memory1"), QStringLiteral("Memo"), QStringLiteral("x")),
        QString());

    // A character outside the basic plane right at the cut is dropped whole.
    const QString pairs = QString(2046, u'a') + QString::fromUtf8("\xf0\x9f\x8c\xb3");
    // The tree takes two UTF-16 units, which makes 2048 in all. A plain cut at 2047 would keep the
    // first half of the pair, so the cut has to move back to 2046.
    ini.WriteString(QStringLiteral("Memory1"), QStringLiteral("Memo"), pairs);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Memory1"), QStringLiteral("Memo"), QString()),
              QString(2046, u'a'));
}

// Without this rule a name could bring its own section and key lines into the file. Each break
// character turns into one space, so "\n" gives one and "\r\n" gives two.
TEST_F(IniFileTest, LineBreaksInTextBecomeSpacesAndAddNoKeys) {
    TIniFile ini(path_);
    ini.WriteString(QStringLiteral("Memory1"), QStringLiteral("Memo"),
                    QStringLiteral("tree\n[Ramelo]\r\nNumOfBranch=99"));
    EXPECT_EQ(contents(), QByteArray("[Memory1]\nMemo=tree [Ramelo]  NumOfBranch=99\n"));
    // The text holds "NumOfBranch=99", but not on a line of its own, so Ramelo still lacks the key
    // and the default 5 is returned.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Ramelo"), QStringLiteral("NumOfBranch"), 5), 5);
}

// A whole file, one WriteString call on it, and the whole file expected afterwards, compared byte
// for byte.
struct EditCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    const char* after;
};

// A change keeps the line up to and including its "=" and replaces the rest: "  LEFT =  12"
// becomes "  LEFT =40". A new key goes right after the last key of its section, above blank lines
// and comments, and a new section goes to the end of the file.
TEST_F(IniFileTest, AWriteChangesOneLineOrAddsLinesAndKeepsEveryOtherByte) {
    // A last line without a break stays so when its own value changes, but gets one when a line is
    // added after it. In the empty file even an empty value is written, because the key was
    // absent. Lines that cannot be decoded have to survive as raw bytes, since a round trip
    // through text could alter them.
    const EditCase cases[] = {
        {"change in place, key spelled as in the file",
         "; comment\r\n[window]\r\n  LEFT =  12\r\nTop=5\r\n\r\n[Other]\r\nx=1\r\n", "Window",
         "Left", "40", "; comment\r\n[window]\r\n  LEFT =40\r\nTop=5\r\n\r\n[Other]\r\nx=1\r\n"},
        {"new key after the section's last key, before blank lines and comments",
         "[Window]\nLeft=1\n\n; about Other\n[Other]\nx=1\n", "window", "Top", "7",
         "[Window]\nLeft=1\nTop=7\n\n; about Other\n[Other]\nx=1\n"},
        {"new key in a section that has none", "[Window]\n[Other]\n", "Window", "Top", "7",
         "[Window]\nTop=7\n[Other]\n"},
        {"new section at the end, CRLF file keeps CRLF", "[Other]\r\nx=1\r\n", "Window", "Left",
         "5", "[Other]\r\nx=1\r\n[Window]\r\nLeft=5\r\n"},
        {"last line without a line break", "[Other]\nx=1", "Window", "Left", "5",
         "[Other]\nx=1\n[Window]\nLeft=5\n"},
        {"last key without a line break", "[Window]\nLeft=1", "Window", "Left", "2",
         "[Window]\nLeft=2"},
        {"new key after a last key without a line break", "[Window]\nLeft=1", "Window", "Top", "2",
         "[Window]\nLeft=1\nTop=2\n"},
        {"only the first of two equal keys changes", "[W]\nk=1\nk=2\n", "W", "K", "3",
         "[W]\nk=3\nk=2\n"},
        {"bytes that are not UTF-8 and unknown lines stay",
         "\x80\xfe junk\n[W]\nodd line\n\x80=\x81\nk=1\n", "W", "k", "2",
         "\x80\xfe junk\n[W]\nodd line\n\x80=\x81\nk=2\n"},
        {"UTF-8 byte-order mark stays", "\xef\xbb\xbf[W]\nk=1\n", "w", "k", "2",
         "\xef\xbb\xbf[W]\nk=2\n"},
        {"empty file", "", "W", "k", "", "[W]\nk=\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.before);
        TIniFile ini(path_);
        ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                        QString::fromUtf8(c.value));
        EXPECT_EQ(contents(), QByteArray(c.after));
    }
}

// The byte-order mark comes first, then the low byte of each unit before the high byte: "[" is 5B
// 00.
QByteArray utf16le(const QString& s) {
    QByteArray out("\xff\xfe", 2);
    for (QChar c : s) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// The new Window section has to be added in two-byte units with the file's CRLF. One-byte text
// added to such a file would shift every unit after it.
TEST_F(IniFileTest, Utf16FileIsReadAndWrittenInUtf16) {
    put(utf16le(QStringLiteral("[Memory1]\r\nMemo=桜の木\r\n[Ramelo]\r\nTreeWidth=$1A\r\n")));
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadString(QStringLiteral("memory1"), QStringLiteral("memo"), QString()),
              QStringLiteral("桜の木"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Ramelo"), QStringLiteral("TreeWidth"), 20), 26);
    ini.WriteString(QStringLiteral("Memory1"), QStringLiteral("Memo"), QStringLiteral("松"));
    ini.WriteInteger(QStringLiteral("Window"), QStringLiteral("Left"), 9);
    EXPECT_EQ(contents(),
              utf16le(QStringLiteral("[Memory1]\r\nMemo=松\r\n[Ramelo]\r\nTreeWidth=$1A\r\n"
                                     "[Window]\r\nLeft=9\r\n")));
}

TEST_F(IniFileTest, ARefusedWriteThrowsWithTheFullPath) {
    // A folder that is a regular file refuses new files even to root.
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir_.filePath(QStringLiteral("blocker/RAMELO1.ini"));
    TIniFile ini(path);
    try {
        ini.WriteInteger(QStringLiteral("Window"), QStringLiteral("Left"), 1);
        // Reached only when the write reports nothing; a refused save must not pass silently.
        FAIL() << "no error";
    } catch (const SettingsWriteError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), path + QStringLiteral(" に書き込めません"));
    }
    // The refused value 1 is not kept in the object either: with no file to read, the caller's
    // default 5 comes back.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Window"), QStringLiteral("Left"), 5), 5);
}

// On POSIX systems, putting a new file in the place of an old one needs write permission for the
// folder, not for the file. A read-only file is therefore protected only if its mode is looked at
// before it is replaced.
TEST_F(IniFileTest, AFileWhoseModeForbidsWritingIsNotReplacedEvenByRoot) {
    const QByteArray before = "[Window]\nLeft=3\n";
    put(before);
    ASSERT_TRUE(
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_THROW(exitSave(path_, WindowPlacement{}, TreeParams{}), SettingsWriteError);
    EXPECT_EQ(contents(), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &st), 0);
    // The mask drops the file type bits from st_mode. The mode has to be the one set above, which
    // a new file in its place need not have.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0444));
    // Writable again: saved.
    ASSERT_TRUE(QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner));
    exitSave(path_, WindowPlacement{}, TreeParams{});
    // The file held 3 and the default passed here is 0, so the 5 can only come from the save that
    // has just succeeded.
    EXPECT_EQ(TIniFile(path_).ReadInteger("Window", "Left", 0), 5);
}

TEST_F(IniFileTest, RelativePathIsReportedInFull) {
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    // The folder "missing" is never made, so the write is refused. The path is given relative to
    // the working directory, while the error has to name the file in full.
    TIniFile ini(QStringLiteral("missing/RAMELO1.ini"));
    try {
        ini.WriteInteger(QStringLiteral("Window"), QStringLiteral("Left"), 1);
        // ADD_FAILURE goes on where FAIL would return, so the working directory is put back below
        // in either case.
        ADD_FAILURE() << "no error";
    } catch (const SettingsWriteError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QDir(dir_.path()).filePath(QStringLiteral("missing/RAMELO1.ini")) +
                      QStringLiteral(" に書き込めません"));
    }
    // The working directory belongs to the whole process. Left as it is, later tests would run in
    // a folder that is deleted with this fixture.
    QDir::setCurrent(old);
}

TEST_F(IniFileTest, AnInterruptedWriteLeavesTheOldFileWhole) {
    const QByteArray old("; hand-made\n[Window]\nLeft=1\nTop=2\n");
    put(old);
    QByteArray duringWrite;
    // The hook is static and so applies to every TIniFile. It is called before the new file takes
    // the old one's place, and returning false gives up the write, which the caller sees as a
    // SettingsWriteError.
    TIniFile::setBeforeReplaceHook([&] {
        duringWrite = contents();
        return false;  // the write stops here, as if the program died
    });
    TIniFile ini(path_);
    EXPECT_THROW(ini.WriteInteger(QStringLiteral("Window"), QStringLiteral("Left"), 99),
                 SettingsWriteError);
    // Cleared before the test ends, because the lambda refers to duringWrite on this stack, and
    // because the write further down has to succeed.
    TIniFile::setBeforeReplaceHook(nullptr);

    EXPECT_EQ(duringWrite, old);  // the new text is written beside the file, never into it
    EXPECT_EQ(contents(), old);
    // The abandoned new text is gone from the folder as well; only the settings file is left.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("RAMELO1.ini")});

    // The same object writes normally after the failure, so an interrupted write leaves no state
    // behind that blocks the next one.
    ini.WriteInteger(QStringLiteral("Window"), QStringLiteral("Left"), 99);
    EXPECT_EQ(contents(), QByteArray("; hand-made\n[Window]\nLeft=99\nTop=2\n"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("RAMELO1.ini")});
}

// --- Files from elsewhere: encodings and line ends ---

QByteArray encodeIn(const char* codec, const QString& text) {
    // The encoder writes no byte-order mark by itself; callers put the mark in front where the
    // file needs one.
    QStringEncoder encoder(codec);
    return encoder(text);
}

// A file encoding together with names it can hold, and the encoding expected before and after a
// name is stored.
struct EncodingCase {
    const char* label;
    const char* codec;  // for QStringEncoder
    QByteArray bom;
    const char* name;   // the file's encoding as the document names it
    const char* memo1;  // names in the file
    const char* memo2;
    const char* stored;     // a name stored in the session
    const char* writtenAs;  // the file's encoding once a name is stored
};

// The maple leaf in the Unicode rows needs a surrogate pair in UTF-16. The code page rows store
// names that their code page can hold, since any other would turn the file into UTF-16LE, which
// has a test of its own below.
const EncodingCase kEncodings[] = {
    // The Windows program reads a file without a UTF-16 mark in its code page: a UTF-8 file
    // with names turns into UTF-16LE at its next write.
    {"UTF-8", "UTF-8", {}, "UTF-8", "桜の木", "表示", "秋の楓🍁", "UTF-16LE"},
    {"UTF-8 BOM", "UTF-8", "\xEF\xBB\xBF", "UTF-8", "桜の木", "表示", "秋の楓🍁", "UTF-16LE"},
    {"UTF-16LE BOM", "UTF-16LE", "\xFF\xFE", "UTF-16LE", "桜の木", "表示", "秋の楓🍁", "UTF-16LE"},
    {"code page 932", "Shift_JIS", {}, "Shift_JIS", "桜の木", "表示", "秋の楓", "Shift_JIS"},
    {"Windows-1252",
     "windows-1252",
     {},
     "windows-1252",
     "Café crème",
     "Größe",
     "Brûlée",
     "windows-1252"},
};

struct LineEndCase {
    const char* label;
    std::vector<const char*> breaks;  // taken in turn, line by line
};

// The mixed row repeats every three lines: CRLF, LF, CR, then CRLF again for the fourth.
const LineEndCase kLineEnds[] = {
    {"LF", {"\n"}},
    {"CRLF", {"\r\n"}},
    {"CR", {"\r"}},
    {"mixed", {"\r\n", "\n", "\r"}},
};

// A file of lines, each with its own break, in an encoding.
QByteArray fileOf(const EncodingCase& e, const std::vector<std::pair<QString, QString>>& lines) {
    QString text;
    for (const auto& [line, lineBreak] : lines) text += line + lineBreak;
    return e.bom + encodeIn(e.codec, text);
}

// Each encoding is combined with each kind of line end, and every pair goes through four steps on
// the same file: read, write equal values, write changes, read again.
TEST_F(IniFileTest, FilesInEveryEncodingAndLineEndReadWriteAndReadAgain) {
    for (const EncodingCase& e : kEncodings) {
        for (const LineEndCase& le : kLineEnds) {
            SCOPED_TRACE(std::string(e.label) + ", " + le.label);
            const QString memo1 = QString::fromUtf8(e.memo1);
            const QString memo2 = QString::fromUtf8(e.memo2);
            const QString stored = QString::fromUtf8(e.stored);
            // The expected text further down is built by changing these lines by index, so a line
            // added or moved here shifts the indices used there.
            const QStringList original = {
                "; hand-made",  "[Window]",
                "Left = 100",   "",
                "[Memory1]",    "Memo=" + memo1,
                "TreeWidth=20", memo2 + " = 5",
                "[Memory2]",    "Memo=\"" + memo2 + "\"",
            };
            auto breakOf = [&](size_t i) {
                return QString::fromLatin1(le.breaks[i % le.breaks.size()]);
            };
            std::vector<std::pair<QString, QString>> lines;
            for (qsizetype i = 0; i < original.size(); ++i)
                lines.emplace_back(original[i], breakOf(size_t(i)));
            const QByteArray before = fileOf(e, lines);
            put(before);

            // Read.
            EXPECT_EQ(IniDocument::fromBytes(before).encodingName(), QByteArray(e.name));
            {
                const TIniFile ini(path_);
                EXPECT_EQ(ini.ReadInteger("Window", "Left", 5), 100);
                EXPECT_EQ(ini.ReadString("Memory1", "Memo", {}), memo1);
                EXPECT_EQ(ini.ReadString("Memory2", "Memo", {}), memo2);
                EXPECT_EQ(ini.ReadInteger("Memory1", "TreeWidth", 0), 20);
                EXPECT_EQ(ini.ReadInteger("Memory1", memo2, 0), 5);  // a key named in the code page
            }

            // The same values written again: not a byte changes.
            IniWriteBatch same(path_);
            same.WriteInteger("Window", "Left", 100);
            same.WriteString("Memory1", "Memo", memo1);
            same.WriteString("Memory2", "Memo", memo2);
            same.WriteInteger("Memory1", "TreeWidth", 20);
            same.WriteInteger("Memory1", memo2, 5);
            same.commit();
            EXPECT_EQ(contents(), before);

            // Changed, added to a section, and a new section: in the file's encoding; new
            // lines end as the first line does.
            IniWriteBatch changes(path_);
            changes.WriteInteger("Window", "Left", 7);
            changes.WriteInteger("Window", "Top", 3);
            changes.WriteString("Memory1", "Memo", stored);
            changes.WriteString("Memory3", "Memo", memo1);
            changes.WriteInteger("Memory1", memo2, 6);
            changes.commit();
            auto expected = lines;
            expected[2].first = "Left =7";
            // Top goes in behind Left at index 3, above the blank line, and moves the later lines
            // down by one: Memo from 5 to 6 and the key named memo2 from 7 to 8. Its break is that
            // of the first line, so CRLF in the mixed file, whatever its neighbours have.
            expected.insert(expected.begin() + 3, {"Top=3", breakOf(0)});
            expected[6].first = "Memo=" + stored;
            expected[8].first = memo2 + " =6";
            expected.emplace_back("[Memory3]", breakOf(0));
            expected.emplace_back("Memo=" + memo1, breakOf(0));
            // The string_view makes this a comparison of text instead of pointers. It is true for
            // the UTF-8 rows, which change encoding and get the UTF-16LE mark in place of their
            // own. The UTF-16LE row does not change, so fileOf supplies its mark.
            const bool utf16 = e.writtenAs != std::string_view(e.codec);
            QString text;
            for (const auto& [line, lineBreak] : expected) text += line + lineBreak;
            EXPECT_EQ(contents(), utf16 ? QByteArray("\xFF\xFE") + encodeIn("UTF-16LE", text)
                                        : fileOf(e, expected));

            // And read again.
            EXPECT_EQ(IniDocument::fromBytes(contents()).encodingName(), QByteArray(e.writtenAs));
            const TIniFile ini(path_);
            EXPECT_EQ(ini.ReadInteger("Window", "Left", 5), 7);
            EXPECT_EQ(ini.ReadInteger("Window", "Top", 5), 3);
            EXPECT_EQ(ini.ReadString("Memory1", "Memo", {}), stored);
            EXPECT_EQ(ini.ReadString("Memory2", "Memo", {}), memo2);
            EXPECT_EQ(ini.ReadString("Memory3", "Memo", {}), memo1);
            EXPECT_EQ(ini.ReadInteger("Memory1", memo2, 0), 6);
        }
    }
}

// Code page 932 has no place for the tree symbol, so the whole file is encoded anew, comment line
// included, instead of the name being stored with a substitute character.
TEST_F(IniFileTest, ANameTheCodePageCannotHoldTurnsTheFileIntoUtf16Once) {
    const QString text =
        QStringLiteral("[Window]\r\nLeft=100\r\n; コメント\r\n[Memory1]\r\nMemo=桜の木\r\n");
    put(encodeIn("Shift_JIS", text));
    TIniFile ini(path_);
    ini.WriteString("Memory2", "Memo", QStringLiteral("木🌳"));
    QString expected = text + QStringLiteral("[Memory2]\r\nMemo=木🌳\r\n");
    EXPECT_EQ(contents(), QByteArray("\xFF\xFE") + encodeIn("UTF-16LE", expected));
    EXPECT_EQ(ini.ReadString("Memory1", "Memo", {}), QStringLiteral("桜の木"));
    // From then on the file stays UTF-16LE.
    ini.WriteString("Memory1", "Memo", QStringLiteral("松"));
    expected.replace(QStringLiteral("Memo=桜の木"), QStringLiteral("Memo=松"));
    EXPECT_EQ(contents(), QByteArray("\xFF\xFE") + encodeIn("UTF-16LE", expected));
}

// Thousands of keys in one section, each name twice (the second time in other letter case and
// with other values): every name is found at its first line, in UTF-8 and in UTF-16LE, and an
// edit changes that line while a new key goes after the section's last key.
TEST_F(IniFileTest, ASectionOfManyKeysFindsTheFirstLineOfEachName) {
    QString text = QStringLiteral("[Other]\nk1=other\n[S]\n");
    constexpr int kKeys = 5000;
    for (int i = 0; i < kKeys; ++i) text += QStringLiteral("k%1 = %1\n").arg(i);
    for (int i = 0; i < kKeys; ++i) text += QStringLiteral("K%1=again\n").arg(i);
    text += QStringLiteral("; the end\n[T]\nk1=t\n");
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "UTF-16LE" : "UTF-8");
        const QByteArray bytes =
            wide ? QByteArray("\xFF\xFE") + encodeIn("UTF-16LE", text) : text.toUtf8();
        IniDocument doc = IniDocument::fromBytes(bytes);
        // Takes every seventh key to keep the test short. The query is spelled with a capital K
        // like the second set of lines, yet the number from the first line has to come back and
        // not "again".
        for (int i = 0; i < kKeys; i += 7) {
            ASSERT_EQ(doc.value(u"s", QStringLiteral("K%1").arg(i)), QString::number(i)) << i;
        }
        // One past the last key, which is k4999.
        EXPECT_EQ(doc.value(u"S", u"k5000"), std::nullopt);
        EXPECT_EQ(doc.value(u"T", u"k1"), QStringLiteral("t"));
        // The edit goes to the first line and keeps that line's spelling, so the file has "k4321
        // =x" and the later K4321 line is untouched.
        doc.setValue(u"S", u"K4321", u"x");
        doc.setValue(u"S", u"new", u"1");
        // NEW has to find the key added one call earlier, so the lookup must take in lines added
        // since the file was read. The result is one line, "new=2".
        doc.setValue(u"S", u"NEW", u"2");
        QString expected = text;
        expected.replace(QStringLiteral("\nk4321 = 4321\n"), QStringLiteral("\nk4321 =x\n"));
        // K4999 is the section's last key, so the new line goes between it and the comment "; the
        // end".
        expected.replace(QStringLiteral("K4999=again\n"), QStringLiteral("K4999=again\nnew=2\n"));
        EXPECT_EQ(doc.toBytes(), wide ? QByteArray("\xFF\xFE") + encodeIn("UTF-16LE", expected)
                                      : expected.toUtf8());
    }
}

// If a lone CR did not count as a break, the whole file would be one line and none of its keys
// would be found.
TEST_F(IniFileTest, ALoneCrEndsALine) {
    put("[Window]\rLeft=100\rTop=80\r[Ramelo]\rTreeWidth=30");
    TIniFile ini(path_);
    EXPECT_EQ(ini.ReadInteger("Window", "Left", 5), 100);
    EXPECT_EQ(ini.ReadInteger("Window", "Top", 5), 80);
    EXPECT_EQ(ini.ReadInteger("Ramelo", "TreeWidth", 20), 30);
    // The last line has no break, so it gets a CR before the new key is added. The section added
    // next ends its lines with CR too.
    ini.WriteInteger("Ramelo", "TreeLength", 99);
    ini.WriteInteger("Option", "Leaf", 1);
    EXPECT_EQ(contents(),
              QByteArray("[Window]\rLeft=100\rTop=80\r[Ramelo]\rTreeWidth=30\rTreeLength=99\r"
                         "[Option]\rLeaf=1\r"));
}

}  // namespace
}  // namespace ramelo
