/*
 * Checks translateComponent, which reads a form's section and sets captions, hints, column
 * captions, dataset labels, navigator hints, properties, dialog titles and filters, and fonts. It
 * covers the form and its named components, matched through keys of the form
 * Form.Component.Property. The Fixture builds one form with a named component of each kind. The
 * fakes receive dataset labels and navigator hints through their interfaces, and translate()
 * parses text into an in-memory file for the fixture form. Further tests cover the registry's
 * order, translation started inside translation, and how character sets follow Qt's font
 * propagation.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QWidget>
#include <string>

#include "LanguageTestSupport.h"
#include "control/language/DatasetLabels.h"
#include "control/language/FormRegistry.h"
#include "control/language/IniLang.h"
#include "control/language/NavigatorHints.h"
#include "control/languagefile/LanguageError.h"
#include "platform/ini/MemIniFile.h"

namespace lumo::language {
namespace {

using test::LanguageTest;

// Implements DatasetLabels over a list of three labels, so DisplayLabel indices 0 to 2 are in
// range. setDisplayLabel indexes the list directly and relies on field being below fieldCount().
class FakeDataset : public QObject, public DatasetLabels {
public:
    QStringList labels{"id", "name", "born"};
    int fieldCount() const override { return static_cast<int>(labels.size()); }
    void setDisplayLabel(int field, const QString& label) override { labels[field] = label; }
};

class FakeNavigator : public QObject, public NavigatorHints {
public:
    // Starts as one unset entry so a replacement by an empty list can be seen.
    QStringList hints{"unset"};
    void setHints(const QStringList& h) override { hints = h; }
};

// A form with one component of each kind the translation knows.
struct Fixture {
    // Every component has the form, or a component of it, as parent, so the form's destructor
    // deletes them all; the pointer members do not own.
    QWidget form;
    QLabel* label;
    QPushButton* button;
    QCheckBox* check;
    QGroupBox* group;
    QLineEdit* edit;
    QPlainTextEdit* memo;
    QTreeWidget* listView;
    QTableView* grid;
    QStandardItemModel* gridModel;
    QTabWidget* tabs;
    QWidget* page;
    QAction* action;
    FakeDataset* dataset;
    FakeNavigator* navigator;
    QObject* query;
    QFileDialog* openDialog;
    QLabel* unnamed;

    Fixture() {
        form.setObjectName("FMTest");
        form.setWindowTitle("Designed");
        label = named(new QLabel("label", &form), "lblName");
        button = named(new QPushButton("button", &form), "btnOK");
        group = named(new QGroupBox("group", &form), "gbData");
        check = named(new QCheckBox("check", group), "chkKeep");  // nested component
        edit = named(new QLineEdit("edit", &form), "edtName");
        memo = named(new QPlainTextEdit("memo", &form), "mmNotes");
        listView = named(new QTreeWidget(&form), "lvRows");
        listView->setHeaderLabels({"c0", "c1", "c2"});
        grid = named(new QTableView(&form), "grdRows");
        // Parented to the grid, with no rows and two columns whose headers g0 and g1 show which
        // column a caption reached.
        gridModel = new QStandardItemModel(0, 2, grid);
        gridModel->setHorizontalHeaderLabels({"g0", "g1"});
        grid->setModel(gridModel);
        tabs = named(new QTabWidget(&form), "tabs");
        page = named(new QWidget, "tsFirst");
        tabs->addTab(page, "page");
        action = named(new QAction("action", &form), "tbtnOpen");
        dataset = named(new FakeDataset, "qryUsers");
        dataset->setParent(&form);
        navigator = named(new FakeNavigator, "navUsers");
        navigator->setParent(&form);
        query = named(new QObject(&form), "dsUsers");
        // These are dynamic properties on a plain object. Translation writes DataField and
        // DialogTitle because they already exist here, and it creates none it lacks.
        query->setProperty("DataField", QString("old"));
        query->setProperty("DialogTitle", QString("old title"));
        openDialog = named(new QFileDialog(&form), "dlgOpen");
        // Forces Qt's own widget dialog, whose child widgets such as fileNameLabel exist for the
        // one-component test.
        openDialog->setOption(QFileDialog::DontUseNativeDialog);
        unnamed = new QLabel("unnamed", &form);
    }

    // Sets the object name and returns the same pointer with its own type, so it can wrap a
    // new-expression.
    template <typename T>
    static T* named(T* object, const char* name) {
        object->setObjectName(name);
        return object;
    }
};

class TranslateTest : public LanguageTest {
protected:
    // Parses the text into an in-memory file named lumo.en and translates the fixture form from
    // the given section, FMTest unless stated.
    void translate(Fixture& f, const std::string& text, std::string section = "FMTest") {
        const ini::MemIniFile file = ini::MemIniFile::fromText(text, "lumo.en");
        translateComponent(f.form, file, section);
    }
};

// Caption goes to the form's window title, the text of a label, button, check box or action, a
// group box's title and a tab page's tab text. Hint goes to the tool tip, and Title and Filter go
// to the file dialog.
TEST_F(TranslateTest, EveryKindOfComponent) {
    Fixture f;
    translate(f,
              "[FMTest]\n"
              "FMTest.Caption=Form\\ttitle\n"
              "FMTest.lblName.Caption=Name:\n"
              "FMTest.lblName.Hint=The person's name\n"
              "FMTest.btnOK.Caption=\\x41ccept\n"
              "FMTest.gbData.Caption=Data\n"
              "FMTest.chkKeep.Caption=Keep\n"
              "FMTest.edtName.Hint=Type a name\n"
              "FMTest.mmNotes.lines=one\\ntwo\n"
              "FMTest.lvRows.Caption[0]=Id\n"
              "FMTest.lvRows.Caption[1]=Name\\t(raw)\n"
              "FMTest.lvRows.Caption[2]=\n"
              "FMTest.grdRows.Caption[1]=Born\n"
              "FMTest.tsFirst.Caption=General\n"
              "FMTest.tbtnOpen.Caption=Open\n"
              "FMTest.tbtnOpen.Hint=Open a file\n"
              "FMTest.qryUsers.DisplayLabel[0]=User id\n"
              "FMTest.qryUsers.DisplayLabel[2]=\n"
              "FMTest.navUsers.Hints=First\\nPrior\\nNext\n"
              "FMTest.dsUsers.DataField=USER_ID\n"
              "FMTest.dsUsers.DialogTitle=Pick\\x21\n"
              "FMTest.dlgOpen.Title=Open picture\n"
              "FMTest.dlgOpen.Filter=Pictures|*.bmp;*.jpg|All files|*\n");

    EXPECT_EQ(f.form.windowTitle(), "Form\ttitle");
    EXPECT_EQ(f.label->text(), "Name:");
    EXPECT_EQ(f.label->toolTip(), "The person's name");
    // A hex escape takes at most two digits, so \x41ccept decodes to A followed by ccept even
    // though c is a hex digit.
    EXPECT_EQ(f.button->text(), "Accept");
    EXPECT_EQ(f.group->title(), "Data");
    EXPECT_EQ(f.check->text(), "Keep");
    EXPECT_EQ(f.edit->toolTip(), "Type a name");
    // The decoded newline splits the memo's lines into two blocks.
    EXPECT_EQ(f.memo->toPlainText(), "one\ntwo");
    EXPECT_EQ(f.memo->document()->blockCount(), 2);
    // Column captions are taken as written and set even when empty.
    EXPECT_EQ(f.listView->headerItem()->text(0), "Id");
    EXPECT_EQ(f.listView->headerItem()->text(1), "Name\\t(raw)");
    EXPECT_EQ(f.listView->headerItem()->text(2), "");
    EXPECT_EQ(f.gridModel->headerData(0, Qt::Horizontal).toString(), "g0");
    // Only column 1 is named in the file, so column 0 keeps g0.
    EXPECT_EQ(f.gridModel->headerData(1, Qt::Horizontal).toString(), "Born");
    EXPECT_EQ(f.tabs->tabText(0), "General");
    EXPECT_EQ(f.action->text(), "Open");
    EXPECT_EQ(f.action->toolTip(), "Open a file");
    // DisplayLabel[1] is absent and keeps name, while the empty DisplayLabel[2] does set an empty
    // label.
    EXPECT_EQ(f.dataset->labels, (QStringList{"User id", "name", ""}));
    EXPECT_EQ(f.navigator->hints, (QStringList{"First", "Prior", "Next"}));
    EXPECT_EQ(f.query->property("DataField").toString(), "USER_ID");
    EXPECT_EQ(f.query->property("DialogTitle").toString(), "Pick!");
    EXPECT_EQ(f.openDialog->windowTitle(), "Open picture");
    // The filter alternates descriptions and patterns separated by bars. Each pair becomes one Qt
    // filter, and the semicolons between patterns turn into spaces.
    EXPECT_EQ(f.openDialog->nameFilters(),
              (QStringList{"Pictures (*.bmp *.jpg)", "All files (*)"}));
    EXPECT_EQ(f.unnamed->text(), "unnamed");
}

// The section name and the form and component parts of each key match without letter case.
TEST_F(TranslateTest, SectionAndKeysInOtherLetterCase) {
    Fixture f;
    translate(f, "[fmtest]\nfmtest.CAPTION=Form\nFMTEST.LBLNAME.caption=Name\n", "FMTest");
    EXPECT_EQ(f.form.windowTitle(), "Form");
    EXPECT_EQ(f.label->text(), "Name");
}

// The first of two equal keys wins, and the second section, equal but for case, is never read.
TEST_F(TranslateTest, FirstEntryCounts) {
    Fixture f;
    translate(f,
              "[FMTest]\nFMTest.btnOK.Caption=First\nFMTest.btnOK.Caption=Second\n"
              "[FMTEST]\nFMTest.lblName.Caption=Hidden\n");
    EXPECT_EQ(f.button->text(), "First");
    EXPECT_EQ(f.label->text(), "label");
}

TEST_F(TranslateTest, EmptyValuesOfNamedPropertiesChangeNothing) {
    Fixture f;
    translate(f,
              "[FMTest]\nFMTest.Caption=\nFMTest.lblName.Caption=\nFMTest.lblName.Hint=\n"
              "FMTest.dsUsers.DataField=\nFMTest.mmNotes.lines=\nFMTest.navUsers.Hints=\n");
    EXPECT_EQ(f.form.windowTitle(), "Designed");
    EXPECT_EQ(f.label->text(), "label");
    EXPECT_EQ(f.query->property("DataField").toString(), "old");
    // Memo text and navigator hints are set even when empty.
    EXPECT_EQ(f.memo->toPlainText(), "");
    EXPECT_TRUE(f.navigator->hints.isEmpty());
}

// A key is ignored when the component's kind lacks the property or no component has the name. A
// line edit takes no Caption, and no dynamic property appears on the label, the query object or
// the memo.
TEST_F(TranslateTest, KeysForPropertiesAComponentLacksAreIgnored) {
    Fixture f;
    translate(f,
              "[FMTest]\nFMTest.edtName.Caption=No caption\nFMTest.lblName.DataField=X\n"
              "FMTest.dsUsers.Filter=none\nFMTest.mmNotes.DataField=X\n"
              "FMTest.nothing.Caption=Nobody\n");
    EXPECT_EQ(f.edit->text(), "edit");
    EXPECT_FALSE(f.label->property("DataField").isValid());
    EXPECT_FALSE(f.query->property("Filter").isValid());
    EXPECT_FALSE(f.memo->property("DataField").isValid());
}

// The file's size 11 replaces the component sizes 8 and 9 but not 12. A component with its own
// font gets the file's face plus the covering family for character set 134.
TEST_F(TranslateTest, FontsOfFormAndComponents) {
    Fixture f;
    f.form.setFont(QFont("DejaVu Sans", 8));
    QFont big("DejaVu Sans", 12);
    f.label->setFont(big);
    QFont eight("DejaVu Sans", 8);
    f.button->setFont(eight);
    QFont nine("DejaVu Sans", 9);
    f.check->setFont(nine);
    // The edit box keeps the form's font: it is not its own.
    ASSERT_TRUE(loadLanguageFile(
        file("lumo.chs", "[LanguageOptions]\nFontName=Noto Sans\nFontSize=11\nFontCharSet=134\n")));
    // The fixture form is not registered, so the load translated nothing and this call applies the
    // file's fonts.
    translateComponent(f.form, *currentLanguageFile(), "FMTest");

    EXPECT_EQ(f.form.font().families().value(0), "Noto Sans");
    EXPECT_EQ(f.form.font().pointSize(), 11);
    EXPECT_EQ(fontCharSet(f.form), 134);

    EXPECT_EQ(f.label->font().families(), (QStringList{"Noto Sans", "Noto Sans CJK SC"}));
    EXPECT_EQ(f.label->font().pointSize(), 12);  // other sizes stay
    EXPECT_EQ(fontCharSet(*f.label), 134);
    EXPECT_EQ(f.button->font().pointSize(), 11);
    EXPECT_EQ(f.check->font().pointSize(), 11);
    EXPECT_EQ(f.button->font().families().value(0), "Noto Sans");

    // WA_SetFont is unset, so the line edit takes face, size and character set from the form
    // through Qt's font propagation.
    EXPECT_FALSE(f.edit->testAttribute(Qt::WA_SetFont));
    EXPECT_EQ(f.edit->font().pointSize(), 11);  // inherited from the form
    EXPECT_EQ(fontCharSet(*f.edit), 134);
}

// With only FontName in the file the size falls back to 8, so the form's designed 10 points become
// 8 and its character set becomes 1.
TEST_F(TranslateTest, TahomaOnlyFileOnTheControlForm) {
    QWidget form;
    form.setObjectName("LumoMain");
    form.setFont(QFont("DejaVu Sans", 10));
    registerForm(&form);
    const bool loaded = loadLanguageFile(file("lumo.en", "[LanguageOptions]\nFontName=Tahoma\n"));
    unregisterForm(&form);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(form.font().families().value(0), "Tahoma");
    EXPECT_EQ(form.font().pointSize(), 8);
    EXPECT_EQ(fontCharSet(form), 1);
}

// Keys apply in order and a bad escape stops translation at once. lblName before it is set, btnOK
// keeps its designed text, edtName's hint after it is never reached, and the LanguageError leaves
// translateComponent.
TEST_F(TranslateTest, BadEscapeStopsTranslation) {
    Fixture f;
    EXPECT_THROW(translate(f,
                           "[FMTest]\nFMTest.lblName.Caption=Before\n"
                           "FMTest.btnOK.Caption=\\400\nFMTest.edtName.Hint=After\n"),
                 LanguageError);
    EXPECT_EQ(f.label->text(), "Before");
    EXPECT_EQ(f.button->text(), "button");
    EXPECT_EQ(f.edit->toolTip(), "");
}

// Registration keeps first-come order and ignores a repeated form. Each section translates only
// its own form's components, so the two labels named lblInfo get different texts although the
// dialog is a child of main.
TEST_F(TranslateTest, OpenFormsInRegistrationOrderAndOwnComponentsOnly) {
    QWidget main;
    main.setObjectName("LumoMain");
    // Qt::Dialog makes this child a window, and main's translation does not descend into it.
    QWidget dialog(&main, Qt::Dialog);  // a form of its own, though owned by the first
    dialog.setObjectName("FMCheck");
    auto* mainLabel = Fixture::named(new QLabel("m", &main), "lblInfo");
    auto* dialogLabel = Fixture::named(new QLabel("d", &dialog), "lblInfo");
    registerForm(&main);
    registerForm(&dialog);
    registerForm(&main);  // already registered: keeps its place
    ASSERT_EQ(openForms(), (std::vector<QWidget*>{&main, &dialog}));

    ASSERT_TRUE(loadLanguageFile(file("lumo.en",
                                      "[LumoMain]\nLumoMain.lblInfo.Caption=main text\n"
                                      "[FMCheck]\nFMCheck.lblInfo.Caption=dialog text\n")));
    EXPECT_EQ(mainLabel->text(), "main text");
    EXPECT_EQ(dialogLabel->text(), "dialog text");

    {
        QWidget transient;
        registerForm(&transient);
    }
    EXPECT_EQ(openForms().size(), 2u);  // a destroyed form drops out
    unregisterForm(&dialog);
    unregisterForm(&main);
    EXPECT_TRUE(openForms().empty());
}

// A form that is not a window still takes Caption as its window title.
TEST_F(TranslateTest, PlacedControlFormTakesItsCaption) {
    QWidget host;
    QWidget form(&host);  // placed on a host window: no window of its own
    form.setObjectName("LumoMain");
    form.setWindowTitle("LUMO 3.0.0");
    const ini::MemIniFile file =
        ini::MemIniFile::fromText("[LumoMain]\nLumoMain.Caption=Lumo\n", "lumo.en");
    translateComponent(form, file, "LumoMain");
    EXPECT_EQ(form.windowTitle(), "Lumo");
}

TEST_F(TranslateTest, ADialogComponentIsOneComponent) {
    Fixture f;
    auto* inner = f.openDialog->findChild<QLabel*>("fileNameLabel");
    ASSERT_NE(inner, nullptr);
    const QString before = inner->text();
    // The dialog's inner widgets are not searched, so a key naming its label changes nothing.
    translate(f, "[FMTest]\nFMTest.fileNameLabel.Caption=Not mine\n");
    EXPECT_EQ(inner->text(), before);
}

// The action's changed signal fires when the outer translation sets its caption, and the handler
// loads a second file in the middle of that translation. The flag stops the handler from loading
// again.
TEST_F(TranslateTest, LoadStartedByATextChangeDuringTranslation) {
    QWidget form;
    form.setObjectName("FMTest");
    auto* action = Fixture::named(new QAction("a", &form), "actFirst");
    auto* label = Fixture::named(new QLabel("l", &form), "lblLast");
    const auto second = file("lumo.second", "[FMTest]\nFMTest.lblLast.Caption=from second\n");
    bool nested = false;
    QObject::connect(action, &QAction::changed, [&] {
        if (nested) return;
        nested = true;
        EXPECT_TRUE(loadLanguageFile(second));
    });
    registerForm(&form);
    const bool loaded = loadLanguageFile(file(
        "lumo.first", "[FMTest]\nFMTest.actFirst.Caption=x\nFMTest.lblLast.Caption=from first\n"));
    unregisterForm(&form);
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(nested);
    // The outer load finished with its own file; the nested one stays current.
    EXPECT_EQ(label->text(), "from first");
    EXPECT_EQ(currentLanguageFile()->fileName(), second);
}

// fontCharSet reads what reaches each widget through Qt's font propagation, which skips windows.
// The plain child inherits 134, while ownFont with its own font and the dialog window both read 1.
TEST_F(TranslateTest, CharSetStopsAtWindowsAndOwnFonts) {
    QWidget form;
    setFontCharSet(form, 134);
    QWidget child(&form);
    QWidget ownFont(&form);
    ownFont.setFont(QFont("DejaVu Sans", 12));
    QWidget dialog(&form, Qt::Dialog);
    EXPECT_EQ(fontCharSet(child), 134);
    EXPECT_EQ(fontCharSet(ownFont), 1);
    EXPECT_EQ(fontCharSet(dialog), 1);
}

}  // namespace
}  // namespace lumo::language
