/*
 * Builds the menu files of one test table for seven languages and compares each with a text
 * composed here from the words of that language. The expected layout is written once, in
 * ExpectedFile, and the cases supply just the words, so a difference in one language points to its
 * texts or encoding and a difference in all of them to the grammar. Reading and building must both
 * succeed before anything is compared.
 */
#include "tools/menu_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/message_entries.h"

namespace {

// The order matters: the generated files are matched by index with the cases of the test, so both
// lists have to run in the same order.
const std::vector<Language> kLanguages{{"English", "Western"}, {"Chinese", "Chinese"}, {"German", "Western"},
                                       {"Polish", "CentralEuropean"}, {"French", "Western"}, {"Spanish", "Western"},
                                       {"Italian", "Western"}};

// The texts of the test page, in the order the file shows them.
struct PageTexts {
    // The cases fill these by position, so a field moved or added here shifts the words in every
    // language.
    std::u16string title, mode, fast, slow, level, high, on, off, count, more, back, extra;
};

// The test page in the menu grammar: every slot closed by "@0", a multi-line label as "$^"
// lines, empty slots as "$0", the tail after the last page.
std::u16string ExpectedFile(const PageTexts& t)
{
    // Each page comes to seven slots. The first has mode, the two-line level/high, one empty,
    // count and three empty; the second has back and six empty. The empty slots have to be written
    // out, as the comparison covers the whole file.
    const std::u16string emptySlot = u"$0\r\n@0\r\n";
    return u"#" + t.title + u"\r\n" +
           u"$" + t.mode + u"\r\n@" + t.fast + u"\r\n@" + t.slow + u"\r\n@0\r\n" +
           u"$^" + t.level + u"\r\n$^" + t.high + u"\r\n@" + t.on + u"\r\n@" + t.off + u"\r\n@0\r\n" +
           emptySlot +
           u"$" + t.count + u"\r\n@0\r\n" +
           emptySlot + emptySlot + emptySlot +
           u"#" + t.more + u"\r\n" +
           u"$" + t.back + u"\r\n@0\r\n" +
           emptySlot + emptySlot + emptySlot + emptySlot + emptySlot + emptySlot +
           t.extra + u"\r\n";
}

TEST(MenuTable, WritesEveryLanguageInTheMenuGrammar)
{
    // The file name is checked too, since the language appears in it twice: as the folder and as
    // the ending of the name.
    struct Case {
        const char* file;
        PageTexts texts;
    };
    const Case cases[] = {
        {"Menu/English/TestPageEnglish.txt",
         {u"Test", u"Mode", u"Fast", u"Slow", u"Level", u"High", u"On", u"Off", u"Count", u"More", u"Back", u"*Extra"}},
        {"Menu/Chinese/TestPageChinese.txt",
         {u"测试", u"模式", u"快", u"标准", u"电平", u"上限", u"开", u"关", u"计数", u"设置", u"退出", u"*数据"}},
        {"Menu/German/TestPageGerman.txt",
         {u"Test", u"Modus", u"Schnell", u"Langsam", u"Pegel", u"Hoch", u"Ein", u"Aus", u"Anzahl", u"Mehr", u"Zurück",
          u"*Zusatz"}},
        {"Menu/Polish/TestPagePolish.txt",
         {u"Test", u"Tryb", u"Szybki", u"Wolny", u"Poziom", u"Wysoki", u"W\u0142.", u"Wy\u0142.", u"Liczba",
          u"Wi\u0119cej", u"Wstecz", u"*Dodatek"}},
        {"Menu/French/TestPageFrench.txt",
         {u"Test", u"Mode", u"Rapide", u"Lent", u"Niveau", u"Haut", u"Marche", u"Arr\u00EAt", u"Nombre", u"Suite",
          u"Retour", u"*Suppl\u00E9ment"}},
        {"Menu/Spanish/TestPageSpanish.txt",
         {u"Prueba", u"Modo", u"R\u00E1pido", u"Lento", u"Nivel", u"Alto", u"Activo", u"Inactivo", u"Cuenta",
          u"M\u00E1s", u"Atr\u00E1s", u"*Adicional"}},
        {"Menu/Italian/TestPageItalian.txt",
         {u"Test", u"Modo", u"Veloce", u"Lento", u"Livello", u"Alto", u"Acceso", u"Spento", u"Conteggio", u"Altro",
          u"Indietro", u"*Aggiuntivo"}},
    };
    TextTable table;
    std::string error;
    // Without a readable table the builder would have nothing meaningful to work on, so the test
    // stops here and prints the reader's error.
    ASSERT_TRUE(ReadLanguageTable(TEST_MENU_TABLE_PATH, kMenuTableKey, kLanguages, table, error)) << error;
    std::vector<GeneratedFile> files;
    ASSERT_TRUE(BuildMenuFiles(table, kLanguages, files, error)) << error;
    // Fatal on purpose: the loop below uses the index of a file for the cases as well, and more
    // files than cases would run past the array.
    ASSERT_EQ(files.size(), std::size(cases));

    for (size_t i = 0; i < files.size(); ++i) {
        // Adds the file name to each failure in this round, which tells the languages apart.
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(files[i].path, cases[i].file);
        // FF FE is the byte order mark of little-endian UTF-16.
        EXPECT_TRUE(files[i].bytes.starts_with("\xFF\xFE"));
        EXPECT_EQ(Utf16Units(files[i].bytes), ExpectedFile(cases[i].texts));
    }
}

}  // namespace
