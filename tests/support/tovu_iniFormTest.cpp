/*
 * Exercises SaveFormPosition and RestoreFormPosition on a plain QWidget, with the program placed
 * in a temporary folder so settings go to a throwaway file. The fixture fixes a start geometry,
 * reads the primary screen's available size, and can store raw text through WriteIniString so
 * restore can be fed any value. An entry is left:top:width:height under the window's object name.
 * The tests check the exact bytes saved, a round trip that does not drift once a frame is drawn,
 * how restore limits values to the work area, and what geometry remains when a part fails to
 * convert.
 */
#include "tovu_ini.h"

#include "ProgramPath.h"
#include "TextFiles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>

using namespace textfiles;

namespace {

using Geometry = std::array<int, 4>; // left and top of the frame, width and height of the window

Geometry geometryOf(const QWidget& form) {
    return {form.x(), form.y(), form.width(), form.height()};
}

class FormPositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Points the program path into the temporary folder; TearDown clears it so later tests see
        // the normal path again.
        ProgramPath::setForTesting(tmp.path() + "/Sortivane.bin");
        ini = tmp.path() + "/settings.ini";
        // The limiting cases compute their expectations from this size, so a screen under 200
        // pixels either way would make them meaningless.
        area = QGuiApplication::primaryScreen()->availableGeometry().size();
        ASSERT_GT(area.width(), 200);
        ASSERT_GT(area.height(), 200);
        form.setObjectName("Form1");
        // Every test starts from 20, 30, 150, 100, which the case tables below assume.
        place(20, 30, 150, 100);
    }
    void TearDown() override { ProgramPath::setForTesting(QString()); }

    void place(int left, int top, int width, int height) {
        form.move(left, top);
        form.resize(width, height);
    }
    // Bypasses SaveFormPosition so malformed or out-of-range text can reach restore.
    void store(const QString& value) { WriteIniString("Sortivane", "Form1", value, ini); }

    QTemporaryDir tmp;
    QString ini;
    QSize area;
    QWidget form;
};

TEST_F(FormPositionTest, SaveRestoreSaveGivesTheSameFourNumbers) {
    place(120, 80, 549, 411);
    SaveFormPosition(form, ini);
    // One section, CR LF line ends, and the four numbers joined by colons.
    EXPECT_EQ(readBytes(ini), "[Sortivane]\r\nForm1=120:80:549:411\r\n");

    QWidget other;
    other.setObjectName("Form1");
    other.move(5, 5);
    other.resize(50, 50);
    // Restoring onto a fresh window at 5, 5, 50, 50 and saving again must give the same line byte
    // for byte.
    RestoreFormPosition(other, ini);
    EXPECT_EQ(geometryOf(other), (Geometry{120, 80, 549, 411}));
    SaveFormPosition(other, ini);
    EXPECT_EQ(readBytes(ini), "[Sortivane]\r\nForm1=120:80:549:411\r\n");

    // The key is the window's name; another window has its own entry.
    other.setObjectName("Form2");
    // A negative left is saved as it is.
    other.move(-40, 7);
    SaveFormPosition(other, ini);
    EXPECT_EQ(ReadIniString("Sortivane", "Form2", "", ini), "-40:7:549:411");
}

TEST_F(FormPositionTest, ShownWindowDoesNotDriftFromOneStartToTheNext) {
    // Each start restores before the window is shown, so before its frame is
    // known, and saves at close; the offscreen desktop draws a frame too.
    store("60:70:400:300");
    // Three starts in a row: if restore and save disagreed about the frame, the stored value would
    // move by the frame's size on each start.
    for (int start = 0; start < 3; ++start) {
        QWidget window;
        window.setObjectName("Form1");
        RestoreFormPosition(window, ini);
        window.show();
        // Saving only after the window is exposed makes the frame real at save time.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        SaveFormPosition(window, ini);
        window.close();
        EXPECT_EQ(ReadIniString("Sortivane", "Form1", "", ini), "60:70:400:300") << start;
    }
}

TEST_F(FormPositionTest, RestoreAppliesTheStoredValueWithinTheWorkArea) {
    const int w = area.width();
    const int h = area.height();
    struct Case {
        const char* what;
        QString stored;
        Geometry start;
        Geometry expected;
    };
    // Worked case: with a start width of 150 and a stored left of w + 1, left becomes w - 150,
    // pulled back by the width before restore rather than the stored 180. A left of exactly w is
    // kept. With a start width of w + 100 and a stored left of w + 5, left becomes -100 while
    // width is capped at w. Parts may have leading blanks and $ or 0x hexadecimal; 0x1E0 reads as
    // 480 and x12C as 300.
    const Case cases[] = {
        {"plain", "100:50:600:400", {20, 30, 150, 100}, {100, 50, 600, 400}},
        {"a fifth part is not read", "100:50:600:400:7", {20, 30, 150, 100}, {100, 50, 600, 400}},
        {"a last empty part", "100:50:600:400:", {20, 30, 150, 100}, {100, 50, 600, 400}},
        {"negative left kept, negative top made 0",
         "-300:-20:180:120",
         {20, 30, 150, 100},
         {-300, 0, 180, 120}},
        {"top below the work area kept",
         QString("10:%1:180:120").arg(h + 100),
         {20, 30, 150, 100},
         {10, h + 100, 180, 120}},
        {"left beyond the width pulled back by the former width",
         QString("%1:10:180:120").arg(w + 1),
         {20, 30, 150, 100},
         {w - 150, 10, 180, 120}},
        {"left equal to the width stays",
         QString("%1:10:180:120").arg(w),
         {20, 30, 150, 100},
         {w, 10, 180, 120}},
        {"width and height capped",
         QString("10:10:%1:%2").arg(w + 50).arg(h + 50),
         {20, 30, 150, 100},
         {10, 10, w, h}},
        {"pulled back left goes negative for a window wider than the area",
         QString("%1:10:%2:120").arg(w + 5).arg(w + 10),
         {20, 30, w + 100, 100},
         {-100, 10, w, 120}},
        {"blanks before numbers and hexadecimal",
         " 10:$A:0x1E0:x12C",
         {20, 30, 150, 100},
         {10, 10, 480, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        place(c.start[0], c.start[1], c.start[2], c.start[3]);
        store(c.stored);
        RestoreFormPosition(form, ini);
        EXPECT_EQ(geometryOf(form), c.expected);
    }
}

TEST_F(FormPositionTest, WithoutAnEntryTheFormKeepsItsGeometryWithinTheLimits) {
    // Even without an entry, the limits apply to the current geometry: a top of -30 becomes 0, and
    // a width over the area is cut to the area's width.
    place(20, -30, area.width() + 100, 100);
    RestoreFormPosition(form, ini);
    EXPECT_EQ(geometryOf(form), (Geometry{20, 0, area.width(), 100}));
    // Restore only reads; it must not create the settings file.
    EXPECT_FALSE(QFile::exists(ini)) << "a restore writes nothing";

    place(20, 30, 150, 100);
    // An empty path means the default settings file beside the program, which is also absent here.
    RestoreFormPosition(form, QString()); // the default settings file, absent too
    EXPECT_EQ(geometryOf(form), (Geometry{20, 30, 150, 100}));
}

TEST_F(FormPositionTest, PartThatIsNoIntegerRaisesAfterTheEarlierParts) {
    struct Case {
        const char* stored;
        const char* badPart;
        Geometry expected; // from a start of 20, 30, 150, 100
    };
    // A failed part throws EConvertError after the parts before it were applied. In 10:20:abc:200,
    // left and top are set, the width fails and the height is never reached, leaving 10, 20, 150,
    // 100. A blank after a number is refused, unlike one before it, and an absent part reads as
    // empty.
    const Case cases[] = {
        {"10::300:200", "", {10, 30, 150, 100}},
        {"10 :20:300:200", "10 ", {20, 30, 150, 100}},
        {"10:20:abc:200", "abc", {10, 20, 150, 100}},
        {"10:20:300:2.5", "2.5", {10, 20, 300, 100}},
        {"10:20", "", {10, 20, 150, 100}}, // a missing part reads as an empty one
        {"", "", {20, 30, 150, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        place(20, 30, 150, 100);
        store(QString::fromUtf8(c.stored));
        try {
            RestoreFormPosition(form, ini);
            // Reaching this line means restore accepted a value these cases require it to refuse.
            ADD_FAILURE() << "no conversion error";
        } catch (const EConvertError& e) {
            // The French message quotes the bad part between doubled single quotes.
            EXPECT_EQ(e.message(), QString::fromUtf8("''%1'' n'est pas une valeur entière valide")
                                       .arg(QString::fromUtf8(c.badPart)));
        }
        EXPECT_EQ(geometryOf(form), c.expected);
    }
}

} // namespace
