#include <string>

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "DesignTestSupport.h"
#include "VornHeapScan.h"
#include "VornWipeRecorder.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"

namespace {

class VornSecretFieldTest : public ::testing::Test {
protected:
    void SetUp() override { DesignTestSupport::application(); }

    // A password field with `text` entered as typing does (a mistyped key taken back first); QTest types
    // only ASCII, so the text itself goes in as an input method commits it.
    static void type(QLineEdit& field, const QString& text)
    {
        field.setEchoMode(QLineEdit::Password);
        QTest::keyClick(&field, Qt::Key_X);
        QTest::keyClick(&field, Qt::Key_Backspace);
        field.insert(text);
    }
};

struct TypedSecret {
    const char* name;
    QString typed;
    std::string utf8;
};

const TypedSecret typedSecrets[] = {
    {"ascii", QStringLiteral("correct horse"), "correct horse"},
    {"turkish", QStringLiteral("Şifre-İı-ğüç"), "\xC5\x9E" "ifre-\xC4\xB0\xC4\xB1-\xC4\x9F\xC3\xBC\xC3\xA7"},
    {"astral", QString::fromUtf8("key\xF0\x9F\x94\x91!"), "key\xF0\x9F\x94\x91!"},
    {"spaces kept", QStringLiteral("  pad  "), "  pad  "},
};

} // namespace

TEST_F(VornSecretFieldTest, TakeHandsOverTheUtf8EmptiesTheFieldAndWipesItsStorage)
{
    for (const TypedSecret& secret : typedSecrets) {
        SCOPED_TRACE(secret.name);
        QLineEdit field;
        type(field, secret.typed);
        ASSERT_EQ(field.text(), secret.typed);
        const void* storage = field.text().constData();

        const VornWipeRecorder recorder;
        const VornSecureBuffer taken = VornSecretField::take(field);

        EXPECT_EQ(taken.view(), secret.utf8);
        EXPECT_TRUE(field.text().isEmpty());
        // Nothing to undo back into the field.
        EXPECT_FALSE(field.isUndoAvailable());
        field.undo();
        EXPECT_TRUE(field.text().isEmpty());
        EXPECT_TRUE(recorder.sawWipedBlockAt(storage));
    }
}

TEST_F(VornSecretFieldTest, TakeLeavesACopySomeoneElseHoldsAlone)
{
    QLineEdit field;
    type(field, QStringLiteral("shared secret"));
    const QString heldElsewhere = field.text();

    const VornWipeRecorder recorder;
    const VornSecureBuffer taken = VornSecretField::take(field);

    EXPECT_EQ(taken.view(), "shared secret");
    EXPECT_TRUE(field.text().isEmpty());
    EXPECT_EQ(heldElsewhere, QStringLiteral("shared secret"));
    EXPECT_FALSE(recorder.sawWipedBlockAt(heldElsewhere.constData()));
}

TEST_F(VornSecretFieldTest, ReadKeepsTheFieldAndItsBufferIsWipedWhenDropped)
{
    for (const TypedSecret& secret : typedSecrets) {
        SCOPED_TRACE(secret.name);
        QLineEdit field;
        type(field, secret.typed);

        const VornWipeRecorder recorder;
        const void* bytes = nullptr;
        {
            const VornSecureBuffer read = VornSecretField::read(field);
            EXPECT_EQ(read.view(), secret.utf8);
            bytes = read.data();
        }
        EXPECT_EQ(field.text(), secret.typed);
        EXPECT_TRUE(recorder.sawWipedBlockAt(bytes));
    }
}

TEST_F(VornSecretFieldTest, AnEmptyFieldGivesAnEmptyBuffer)
{
    QLineEdit field;
    EXPECT_TRUE(VornSecretField::read(field).empty());
    EXPECT_TRUE(VornSecretField::take(field).empty());
    field.setText(QStringLiteral("literal"));
    // Text that lives in the program's own constant data is read, never written to.
    EXPECT_EQ(VornSecretField::take(field).view(), "literal");
    EXPECT_TRUE(field.text().isEmpty());
}


// A secret field destroyed while it still holds text takes the text with it: what it held, what it showed, what a
// paint laid out and the typing's undo steps leave no copy behind. Nothing fills freed blocks in this program, so
// a block let go of unwiped is found. Typed in halves: the test never holds the text whole.
TEST_F(VornSecretFieldTest, ADestroyedSecretFieldLeavesNoCopyOfItsText)
{
    constexpr std::string_view head = "kfield-gone-";
    constexpr std::string_view tail = "w7q2x9zr";
    for (const QLineEdit::EchoMode mode : {QLineEdit::Normal, QLineEdit::Password}) {
        SCOPED_TRACE(static_cast<int>(mode));
        {
            VornSecretLineEdit field;
            field.setEchoMode(mode);
            field.resize(240, 30);
            field.show();
            QTest::keyClicks(&field, QString::fromLatin1(head.data(), static_cast<qsizetype>(head.size())));
            QTest::keyClicks(&field, QString::fromLatin1(tail.data(), static_cast<qsizetype>(tail.size())));
            (void)field.grab();
            ASSERT_EQ(field.text().size(), static_cast<qsizetype>(head.size() + tail.size()));
            ASSERT_GT(VornHeapScan::find(head, tail).utf16, 0U);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(VornHeapScan::find(head, tail).utf16, 0U);
    }
}
