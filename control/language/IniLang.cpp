/*
 * Applies a language file's fonts and texts to the library's open forms. A loader opens the file,
 * then translateOpenForms hands each open form to translateComponent, which sets the form font and
 * caption, gathers the form's named descendants parent-first and lets a FormTranslator, bound to
 * one section, look up keys written as "<section>.<component>.<property>". Each component first
 * tries the special kinds (text edits, item views, datasets, navigators); only the others get the
 * generic named properties, which go to a Qt setter or else to a string property matched by name.
 * A widget's character set is kept in a dynamic property, and every font change here also appends
 * a family that covers that set's script.
 */
#include "IniLang.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QVariant>
#include <QWidget>
#include <memory>

#include "DatasetLabels.h"
#include "FormRegistry.h"
#include "NavigatorHints.h"
#include "control/languagefile/Escapes.h"
#include "platform/ini/MemIniFile.h"
#include "platform/win/Locale.h"

namespace lumo::language {

namespace {

// Name of the dynamic property holding a widget's Windows character set number, since a QFont has
// none; the font setters write it and fontCharSet reads it back.
constexpr const char* kCharSetProperty = "charset";

// ---------------------------------------------------------------------------------------------
// Fonts

// Builds the family list: the face first, the family that covers the character set's script
// behind it, so that the face is used where it has the glyphs.
void setFamilies(QFont& font, const QString& face, std::uint8_t charSet) {
    // Example: face "Tahoma" with kGb2312CharSet gives ["Tahoma", "Noto Sans CJK SC"]; when the
    // face already is the covering family it is listed once (the contains check).
    QStringList families;
    if (!face.isEmpty()) families << face;
    const QString cover = familyForCharSet(charSet);
    if (!cover.isEmpty() && !families.contains(cover)) families << cover;
    // No face and no covering family: the font keeps its families untouched.
    if (families.isEmpty()) return;
    // setFamily is set as well, so family() reports the face while families() carries the fallback
    // list.
    font.setFamily(families.first());
    font.setFamilies(families);
}

// The face a font is drawn in: the first of its family list, or family() when that list is empty.
QString faceOf(const QFont& font) {
    const QStringList families = font.families();
    return families.isEmpty() ? font.family() : families.first();
}

// Unlike applyOwnFont, the form always takes the options' point size; an empty name keeps the
// form's current face. The character set is stored on the form so that fontCharSet finds it for
// children that inherit the form font.
void applyFormFont(QWidget& form, const FontOptions& options) {
    QFont font = form.font();
    const QString face = options.name.empty() ? faceOf(font) : QString::fromStdString(options.name);
    setFamilies(font, face, options.charSet);
    font.setPointSize(options.size);
    form.setFont(font);
    form.setProperty(kCharSetProperty, static_cast<int>(options.charSet));
}

// A control with a font of its own takes the face and the character set; of the sizes only the
// two standard ones (8 and 9 points) follow the file, so that designed large or small texts
// keep their size.
void applyOwnFont(QWidget& widget, const FontOptions& options) {
    QFont font = widget.font();
    const QString face = options.name.empty() ? faceOf(font) : QString::fromStdString(options.name);
    setFamilies(font, face, options.charSet);
    // Example: a designed 12-point heading stays 12 points, while an 8- or 9-point text becomes
    // options.size, say 10.
    if (font.pointSize() == 8 || font.pointSize() == 9) font.setPointSize(options.size);
    widget.setFont(font);
    widget.setProperty(kCharSetProperty, static_cast<int>(options.charSet));
}

// ---------------------------------------------------------------------------------------------
// Properties by name

enum class NamedProperty { Caption, Hint, DataField, Filter, Title, DialogTitle };

// The property name findStringProperty looks for; the empty string after the switch is reached
// only for a value outside the enumerators.
const char* propertyName(NamedProperty property) {
    switch (property) {
        case NamedProperty::Caption:
            return "Caption";
        case NamedProperty::Hint:
            return "Hint";
        case NamedProperty::DataField:
            return "DataField";
        case NamedProperty::Filter:
            return "Filter";
        case NamedProperty::Title:
            return "Title";
        case NamedProperty::DialogTitle:
            return "DialogTitle";
    }
    return "";
}

// A string property of the object's own whose name matches without regard to letter case:
// a declared, writable property or a dynamic one holding a string.
std::optional<QByteArray> findStringProperty(const QObject& object, const char* name) {
    // Both sides are lowercased, so "Caption" matches a property declared as "caption" or
    // "CAPTION".
    const QByteArray wanted = QByteArray(name).toLower();
    const QMetaObject* meta = object.metaObject();
    // Declared properties are searched first, so a declared match wins over a dynamic one of the
    // same name; only writable QString properties count.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (QByteArray(property.name()).toLower() == wanted && property.isWritable() &&
            property.metaType().id() == QMetaType::QString) {
            return QByteArray(property.name());
        }
    }
    // A dynamic property counts only when it already holds a QString, so a key in the file never
    // creates a new property on the object.
    for (const QByteArray& dynamicName : object.dynamicPropertyNames()) {
        if (dynamicName.toLower() == wanted &&
            object.property(dynamicName).metaType().id() == QMetaType::QString) {
            return dynamicName;
        }
    }
    return std::nullopt;
}

// A tab page's caption is the text of its tab.
bool setTabCaption(QWidget& page, const QString& text) {
    // QTabWidget keeps its pages in an internal QStackedWidget, so the tab widget is the page's
    // grandparent; any other parent chain returns false and the caller tries the next mapping.
    auto* stack = qobject_cast<QStackedWidget*>(page.parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (!tabs) return false;
    const int index = tabs->indexOf(&page);
    if (index < 0) return false;
    tabs->setTabText(index, text);
    return true;
}

// "Text files|*.txt|All files|*" becomes the two filters "Text files (*.txt)" and
// "All files (*)"; a filter without "|" is taken as one Qt filter.
QStringList nameFiltersFrom(const QString& filter) {
    // Example: "Text files|*.txt;*.log|All files|*" splits into four parts and gives "Text files
    // (*.txt *.log)" and "All files (*)"; ';' becomes a space because Qt separates patterns with
    // spaces. A trailing name without patterns is dropped by the i + 1 bound.
    const QStringList parts = filter.split(QLatin1Char('|'));
    if (parts.size() < 2) return {filter};
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
    }
    return result;
}

// The toolkit's counterpart of each named property; false when the object has none.
bool setMappedProperty(QObject& object, NamedProperty property, const QString& text) {
    // For Caption the order matters: group boxes, buttons, labels, actions and menus take the text
    // directly, then a tab page's tab; only a top-level window or dock widget gets a window title,
    // so an ordinary child widget returns false and the caller falls back to a string property.
    auto* widget = qobject_cast<QWidget*>(&object);
    switch (property) {
        case NamedProperty::Caption:
            if (auto* box = qobject_cast<QGroupBox*>(&object)) {
                box->setTitle(text);
                return true;
            }
            if (auto* button = qobject_cast<QAbstractButton*>(&object)) {
                button->setText(text);
                return true;
            }
            if (auto* label = qobject_cast<QLabel*>(&object)) {
                label->setText(text);
                return true;
            }
            if (auto* action = qobject_cast<QAction*>(&object)) {
                action->setText(text);
                return true;
            }
            if (auto* menu = qobject_cast<QMenu*>(&object)) {
                menu->setTitle(text);
                return true;
            }
            if (widget && setTabCaption(*widget, text)) return true;
            if (widget && (widget->isWindow() || qobject_cast<QDockWidget*>(widget))) {
                widget->setWindowTitle(text);
                return true;
            }
            return false;
        case NamedProperty::Hint:
            // Any widget takes the hint as its tool tip; QAction is not a QWidget, so actions
            // reach the next check.
            if (widget) {
                widget->setToolTip(text);
                return true;
            }
            if (auto* action = qobject_cast<QAction*>(&object)) {
                action->setToolTip(text);
                return true;
            }
            return false;
        case NamedProperty::Filter:
            if (auto* dialog = qobject_cast<QFileDialog*>(&object)) {
                dialog->setNameFilters(nameFiltersFrom(text));
                return true;
            }
            return false;
        case NamedProperty::Title:
            if (auto* dialog = qobject_cast<QFileDialog*>(&object)) {
                dialog->setWindowTitle(text);
                return true;
            }
            return false;
        // These two have no Qt counterpart here and always go on to a matching string property.
        case NamedProperty::DataField:
        case NamedProperty::DialogTitle:
            return false;
    }
    return false;
}

// Sets a named property only when the object has it and the text is not empty.
void setNamedProperty(QObject& object, NamedProperty property, const std::string& decoded) {
    // An empty text never overwrites, so a key written without a value leaves the designed text in
    // place.
    if (decoded.empty()) return;
    const QString text = QString::fromStdString(decoded);
    if (setMappedProperty(object, property, text)) return;
    // Reached only when no Qt mapping applied; when the object has no such property either, the
    // text is dropped without error.
    if (std::optional<QByteArray> name = findStringProperty(object, propertyName(property)))
        object.setProperty(name->constData(), text);
}

// ---------------------------------------------------------------------------------------------
// Components

// The components of a form: its descendants with a name, parents before their children, in
// child order. The toolkit's own parts ("qt_" names) and other registered forms with their
// components are not the form's.
void collectComponents(QObject& parent, std::vector<QObject*>& out) {
    // The recursion visits every child, so named objects under unnamed containers (layout frames,
    // say) are still found.
    for (QObject* child : parent.children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // A registered form nested inside is skipped together with its whole subtree, since the
        // recursion is not entered for it.
        if (widget && isRegisteredForm(widget)) continue;
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_"))) out.push_back(child);
        // A window among the components (a file dialog, say) is one component; the controls
        // it builds for itself are not the form's.
        if (!(widget && widget->isWindow())) collectComponents(*child, out);
    }
}

// Looks up the keys of one section. It keeps a reference to the file, which must outlive it; it
// lives only inside translateComponent, while its caller holds the file.
class FormTranslator {
public:
    FormTranslator(const ini::MemIniFile& file, std::string_view section)
        : m_file(file), m_section(section) {}

    std::optional<std::string> value(const std::string& key) const {
        return m_file.value(m_section, key);
    }
    // decodeEscapes may throw LanguageError; nothing here catches it, so it leaves
    // translateComponent and the loaders turn it into false.
    std::optional<std::string> decoded(const std::string& key) const {
        std::optional<std::string> raw = value(key);
        if (!raw) return std::nullopt;
        return decodeEscapes(*raw);
    }
    // A missing key leaves the property untouched, as does an empty decoded text (see
    // setNamedProperty).
    void setNamed(QObject& object, const std::string& key, NamedProperty property) const {
        if (std::optional<std::string> text = decoded(key))
            setNamedProperty(object, property, *text);
    }

    void translateComponent(QObject& component, const FontOptions& options) const {
        const std::string name = component.objectName().toStdString();
        // Example: section "MainForm" and component "btnOk" give the keys
        // "MainForm.btnOk.Caption", "MainForm.btnOk.Hint" and so on, all looked up inside section
        // "MainForm".
        const std::string prefix = std::string(m_section) + "." + name;

        // Only widgets whose font was set explicitly (WA_SetFont) get applyOwnFont; the others
        // inherit the form font applied before the components.
        if (auto* widget = qobject_cast<QWidget*>(&component);
            widget && widget->testAttribute(Qt::WA_SetFont)) {
            applyOwnFont(*widget, options);
        }
        setNamed(component, prefix + ".Caption", NamedProperty::Caption);
        setNamed(component, prefix + ".Hint", NamedProperty::Hint);

        // Caption and Hint apply to every component; the special handlers are tried in this order,
        // and a component one of them claims gets none of the four generic keys below, even when
        // it has no key of its own.
        if (translateMemo(component, prefix) || translateListView(component, prefix) ||
            translateDataset(component, prefix) || translateNavigator(component, prefix)) {
            return;
        }
        setNamed(component, prefix + ".DataField", NamedProperty::DataField);
        setNamed(component, prefix + ".Filter", NamedProperty::Filter);
        setNamed(component, prefix + ".Title", NamedProperty::Title);
        setNamed(component, prefix + ".DialogTitle", NamedProperty::DialogTitle);
    }

private:
    // CRLF is replaced before lone CR, so it becomes one newline, not two: "a\r\nb\rc" becomes
    // "a\nb\nc".
    static QString plainLines(const std::string& text) {
        QString result = QString::fromStdString(text);
        result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return result;
    }

    // Claims any text edit, with or without a ".lines" key, so its generic properties are never
    // tried.
    bool translateMemo(QObject& component, const std::string& prefix) const {
        auto* plain = qobject_cast<QPlainTextEdit*>(&component);
        // QPlainTextEdit and QTextEdit are separate classes, so both casts are needed.
        auto* rich = qobject_cast<QTextEdit*>(&component);
        if (!plain && !rich) return false;
        if (std::optional<std::string> text = decoded(prefix + ".lines")) {
            if (plain)
                plain->setPlainText(plainLines(*text));
            else
                rich->setPlainText(plainLines(*text));
        }
        return true;
    }

    // Column captions are taken as written, without escape decoding.
    bool translateListView(QObject& component, const std::string& prefix) const {
        // Keys "….Caption[0]", "….Caption[1]" and so on, one per existing column; file entries
        // beyond columnCount are ignored and columns without a key keep their header.
        auto column = [&](int i) { return value(prefix + ".Caption[" + std::to_string(i) + "]"); };
        if (auto* tree = qobject_cast<QTreeWidget*>(&component)) {
            for (int i = 0; i < tree->columnCount(); ++i) {
                if (std::optional<std::string> text = column(i))
                    tree->headerItem()->setText(i, QString::fromStdString(*text));
            }
            return true;
        }
        if (auto* table = qobject_cast<QTableWidget*>(&component)) {
            for (int i = 0; i < table->columnCount(); ++i) {
                std::optional<std::string> text = column(i);
                if (!text) continue;
                // A column that has no header item yet gets a new one, which the table takes
                // ownership of.
                if (QTableWidgetItem* item = table->horizontalHeaderItem(i))
                    item->setText(QString::fromStdString(*text));
                else
                    table->setHorizontalHeaderItem(
                        i, new QTableWidgetItem(QString::fromStdString(*text)));
            }
            return true;
        }
        // Other tree and table views write through their model's header data; a view without a
        // model is still claimed and nothing changes.
        QAbstractItemView* view = qobject_cast<QTreeView*>(&component);
        if (!view) view = qobject_cast<QTableView*>(&component);
        if (!view) return false;
        if (QAbstractItemModel* model = view->model()) {
            for (int i = 0; i < model->columnCount(); ++i) {
                if (std::optional<std::string> text = column(i))
                    model->setHeaderData(i, Qt::Horizontal, QString::fromStdString(*text));
            }
        }
        return true;
    }

    // Display labels are taken as written, without escape decoding.
    bool translateDataset(QObject& component, const std::string& prefix) const {
        // dynamic_cast, so any object that also derives from DatasetLabels is recognised; keys
        // "….DisplayLabel[i]" are read for every i below fieldCount.
        auto* dataset = dynamic_cast<DatasetLabels*>(&component);
        if (!dataset) return false;
        const int fields = dataset->fieldCount();
        for (int i = 0; i < fields; ++i) {
            if (std::optional<std::string> text =
                    value(prefix + ".DisplayLabel[" + std::to_string(i) + "]")) {
                dataset->setDisplayLabel(i, QString::fromStdString(*text));
            }
        }
        return true;
    }

    // Hints come as one escape-decoded text split into one hint per line; an empty text clears the
    // list instead of giving a single empty hint. Example: "First\nPrior" gives two hints.
    bool translateNavigator(QObject& component, const std::string& prefix) const {
        auto* navigator = dynamic_cast<NavigatorHints*>(&component);
        if (!navigator) return false;
        if (std::optional<std::string> text = decoded(prefix + ".Hints")) {
            const QString lines = plainLines(*text);
            navigator->setHints(lines.isEmpty() ? QStringList{} : lines.split(QLatin1Char('\n')));
        }
        return true;
    }

    const ini::MemIniFile& m_file;
    std::string m_section;
};

// The shared_ptr is held for the whole loop, which keeps the file alive while every form is
// translated against it.
void translateOpenForms(std::shared_ptr<const ini::MemIniFile> file) {
    // Guarded: a text change may run code that closes a form while the others wait.
    std::vector<QPointer<QWidget>> forms;
    // The open forms are copied into QPointers before any text is set, so the loop runs over a
    // fixed list; each form's section is its object name.
    for (QWidget* form : openForms()) forms.emplace_back(form);
    for (const QPointer<QWidget>& form : forms) {
        if (form) translateComponent(*form, *file, form->objectName().toStdString());
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

bool loadLocaleLanguage(std::uint32_t localeId, const LocaleEnvironment& environment) {
    // A null file returns false with nothing translated; catch (...) turns any exception,
    // LanguageError from decoding included, into false, and forms translated before it stay
    // translated.
    try {
        std::shared_ptr<const ini::MemIniFile> file = openLocaleLanguage(localeId, environment);
        if (!file) return false;
        translateOpenForms(std::move(file));
        return true;
    } catch (...) {
        return false;
    }
}

// Uses the process's own locale environment.
bool loadLocaleLanguage(std::uint32_t localeId) {
    return loadLocaleLanguage(localeId, processLocaleEnvironment());
}

// Uses the system default locale.
bool loadSystemLocaleLanguage() { return loadLocaleLanguage(win::systemDefaultLocale()); }

// Same flow as loadLocaleLanguage, for a file at an explicit path.
bool loadLanguageFile(const std::filesystem::path& path) {
    try {
        std::shared_ptr<const ini::MemIniFile> file = openLanguageFile(path);
        if (!file) return false;
        translateOpenForms(std::move(file));
        return true;
    } catch (...) {
        return false;
    }
}

void translateComponent(QWidget& form, const ini::MemIniFile& file, std::string_view section) {
    const FontOptions options = fontOptions();  // a copy: texts set below may start a load
    applyFormFont(form, options);

    // The form's caption is its window title, also for the control's own form, which is no
    // window of its own once a host has placed it.
    const FormTranslator translator(file, section);
    // The caption key is the form's object name plus ".Caption", looked up in the given section:
    // form "MainForm" in section "MainForm" reads "MainForm.Caption". A missing or empty caption
    // leaves the title as it is.
    if (std::optional<std::string> caption =
            translator.decoded(form.objectName().toStdString() + ".Caption");
        caption && !caption->empty()) {
        form.setWindowTitle(QString::fromStdString(*caption));
    }

    // All components are gathered first, then translated in that parent-first order.
    std::vector<QObject*> components;
    collectComponents(form, components);
    for (QObject* component : components) translator.translateComponent(*component, options);
}

// No current language kind returns false without touching the widget; otherwise each kind sets its
// character set, and only Spa returns true.
bool applyLanguageCharset(QWidget& widget) {
    const std::optional<LangKind> kind = languageKind();
    if (!kind) return false;
    switch (*kind) {
        case LangKind::Chs:
            setFontCharSet(widget, kGb2312CharSet);
            return false;
        case LangKind::En:
            setFontCharSet(widget, kDefaultCharSet);
            return false;
        case LangKind::Cht:
            setFontCharSet(widget, kBig5CharSet);
            return false;
        case LangKind::Spa:
            setFontCharSet(widget, kAnsiCharSet);
            return true;
        case LangKind::My:
            setFontCharSet(widget, kDefaultCharSet);
            return false;
        case LangKind::Arb:
            setFontCharSet(widget, kArabicCharSet);
            return false;
    }
    return false;
}

// Example: a label without the property inside a plain group box of a form that has it reports the
// form's value; a window or a widget with its own font (WA_SetFont) that lacks the property stops
// the walk and gives kDefaultCharSet.
std::uint8_t fontCharSet(const QWidget& widget) {
    // Follows the font's own inheritance, which stops at windows.
    for (const QWidget* w = &widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kCharSetProperty);
        // Stored as int, so only the low byte is returned.
        if (value.isValid()) return static_cast<std::uint8_t>(value.toInt() & 0xFF);
        if (w->isWindow() || w->testAttribute(Qt::WA_SetFont)) break;
    }
    return kDefaultCharSet;
}

// Keeps the face and size; the list is rebuilt from the face alone, so switching sets replaces the
// earlier covering family instead of stacking them.
void setFontCharSet(QWidget& widget, std::uint8_t charSet) {
    QFont font = widget.font();
    setFamilies(font, faceOf(font), charSet);
    widget.setFont(font);
    widget.setProperty(kCharSetProperty, static_cast<int>(charSet));
}

// Character sets not listed return an empty string, and setFamilies then adds no covering family.
QString familyForCharSet(std::uint8_t charSet) {
    switch (charSet) {
        case 128:
            return QStringLiteral("Noto Sans CJK JP");  // Shift-JIS
        case 129:
            return QStringLiteral("Noto Sans CJK KR");  // Hangul
        case kGb2312CharSet:
            return QStringLiteral("Noto Sans CJK SC");
        case kBig5CharSet:
            return QStringLiteral("Noto Sans CJK TC");
        case kArabicCharSet:
            return QStringLiteral("DejaVu Sans");
        default:
            return {};
    }
}

}  // namespace lumo::language
