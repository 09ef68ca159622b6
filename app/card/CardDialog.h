// CardDialog: what Kestrel's four card dialogs share: their frame and the stored card key.
//
//     class TfrmEmpty final : public CardDialog {
//         TfrmEmpty(LumoHost* control, QWidget* parent)
//             : CardDialog("frmEmpty", 52, control, ShowingFails::StayOpen, parent) { ... }
//         void applyTexts(const LanguageTable& table) override;   // all but the title
//         void FormShow() override;                                // readCardKey(), ...
//     };
//
// The frame: a modal dialog under its form name, its title from the text table (set again by
// every applied language), one column of rows with the shared margins, OK/Cancel-like buttons
// of one width, step labels, a status line hidden until an action shows it, and the hidden
// memo that keeps the template taken when the dialog was shown. Showing runs FormShow; an
// error it raises is shown as an unhandled error and, for a dialog made with
// ShowingFails::Close, closes the dialog as soon as it has appeared (it then has nothing to
// act on).
//
// The card key: readCardKey() reads "FPCardKey" (each showing), cardKeyDigits() turns the text
// into six digit values or throws CardKeyError before the control is asked for anything, and
// loadCardKey()/loadNewCardKey() hand digits to the control. The control belongs to the main
// window and outlives the dialog; it may be null (no control). GUI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <QVBoxLayout>
#include <functional>
#include <initializer_list>

#include "app/core/CardKeyRules.h"
#include "app/core/Language.h"

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lumo::app {

class LumoHost;

class CardDialog : public QDialog, public LanguageTarget {
    Q_OBJECT
public:
    // The title, then the dialog's own captions.
    void applyLanguage(const LanguageTable& table) final;
    // The preparation of each showing.
    virtual void FormShow() = 0;

    // The stored card key text read at the last showing.
    QString storedCardKey() const { return m_cardKey; }

    // Cancel: closes the dialog, nothing done.
    void btnCancelClick() { reject(); }

protected:
    enum class ShowingFails { StayOpen, Close };

    // objectName: the form name; titleKey: the LANG key of the title.
    CardDialog(const char* objectName, int titleKey, LumoHost* control, ShowingFails onFailure,
               QWidget* parent);

    virtual void applyTexts(const LanguageTable& table) = 0;
    void showEvent(QShowEvent* event) override;

    LumoHost* control() const { return m_control; }
    // The control; without one, null, and the dialog closes as soon as it has appeared (it has
    // nothing to offer).
    LumoHost* controlOrClose();
    // The dialog's column of rows.
    QVBoxLayout* frame() const { return m_frame; }
    enum class ButtonRole { Action, Default, Cancel };
    // A button captioned LANG_key, of the width the card dialogs' buttons share. Default is the
    // dialog's default button; Cancel closes the dialog (btnCancelClick) and never takes Enter.
    QPushButton* button(const char* name, int key, ButtonRole role = ButtonRole::Action);
    // A row of the frame: the widgets given, then a stretch, then the buttons.
    QHBoxLayout* addButtonRow(std::initializer_list<QWidget*> left,
                              std::initializer_list<QPushButton*> buttons);
    // Word-wrapped labels lbl1, lbl2, ... captioned LANG_firstKey, LANG_firstKey + 1, ...,
    // added to the frame.
    void addSteps(std::initializer_list<QLabel**> labels, int firstKey);
    // The status line lblStatus, captioned LANG_key, hidden until an action shows it.
    QLabel* statusLine(int key);
    // The memo, never visible, that keeps the template of the showing.
    QPlainTextEdit* templateMemo();
    // The template a control dialog produced into the memo; when it produced none, the dialog
    // closes as soon as it has appeared.
    void keepTemplate(QPlainTextEdit* memo, bool produced,
                      const std::function<QString()>& producedTemplate);

    void readCardKey();
    CardKeyDigits cardKeyDigits() const { return ExtractCardKey(m_cardKey); }
    // The key the card is opened with (Set6FPCardKey), and the key a key change writes
    // (SetNew6FPCardKey).
    void loadCardKey(const CardKeyDigits& key);
    void loadNewCardKey(const CardKeyDigits& key);

private:
    int m_titleKey;
    LumoHost* m_control;
    ShowingFails m_onFailure;
    QVBoxLayout* m_frame;
    QString m_cardKey;
};

}  // namespace lumo::app
