/*
 * Loads the embedded font files into Qt's font database once per process and reports which of the
 * wanted families arrived. registerFonts() fills the shared list behind loadedFamilies(), and
 * missingFonts() only compares the wanted names with that list, so before registration it names
 * them all.
 */
#include "t1_ui/foundation/t1_fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QLoggingCategory>

// Resources of a static library must be pulled in by name, from the global
// namespace.
static void initFontResources()
{
    Q_INIT_RESOURCE(t1_fonts);
}

namespace t1ui {

namespace {

Q_LOGGING_CATEGORY(lcFonts, "t1.ui.fonts")

QStringList& loadedFamilies()
{
    static QStringList families;
    return families;
}

} // namespace

QStringList T1Fonts::all()
{
    return {alexandria, plexSansArabic, plexSans, plexMono, materialSymbols};
}

QStringList registerFonts()
{
    static bool done = false;
    if (!done) {
        // Set before the work starts, so a load that fails is not tried again by later calls.
        done = true;
        initFontResources();
        const QDir dir(QStringLiteral(":/t1_ui/fonts"));
        for (const QString& file : dir.entryList({QStringLiteral("*.ttf")}, QDir::Files, QDir::Name)) {
            // A negative id marks a failed load; the loop goes on, so one bad file does not cost
            // the others.
            const int id = QFontDatabase::addApplicationFont(dir.filePath(file));
            if (id < 0)
                qCWarning(lcFonts) << "font did not load:" << file;
            else
                loadedFamilies() << QFontDatabase::applicationFontFamilies(id);
        }
        // Several files can belong to one family, such as its weights, and each adds the family
        // name again.
        loadedFamilies().removeDuplicates();
        if (const QStringList missing = missingFonts(); !missing.isEmpty())
            qCWarning(lcFonts) << "UI fonts missing (run scripts/setup.d/10-fonts.sh and rebuild):" << missing;
    }
    QStringList available;
    for (const QString& family : T1Fonts::all()) {
        if (loadedFamilies().contains(family))
            available << family;
    }
    return available;
}

QStringList missingFonts()
{
    QStringList missing;
    for (const QString& family : T1Fonts::all()) {
        if (!loadedFamilies().contains(family))
            missing << family;
    }
    return missing;
}

QFont iconFont(int size)
{
    QFont f(T1Fonts::materialSymbols);
    f.setPixelSize(size);
    f.setWeight(QFont::Light);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace t1ui
