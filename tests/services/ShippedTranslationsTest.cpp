// The shipped translation tables against the text numbers that the program's sources can show.
#include <map>
#include <set>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

#include "services/CConfigurationController.h"
#include "services/CLogController.h"
#include "services/CTranslationController.h"

namespace {
// Finds text numbers in the source tree with regular expressions and checks what the loaded
// translation tables hold for them. ReadSources strips each source, TextFunctions learns which
// functions take a text number, and CollectTextNumbers uses both to build a map from number to
// files. The fixture builds that map and loads the tables once per suite; the tests then share
// them through static state and CTranslationController. The tests on wording and punctuation walk
// the tables by number instead, through WrittenTexts, so they also cover entries that the scan did
// not collect.
const QString kSourceDir = QStringLiteral(ORVALIS_SOURCE_DIR);
const QString kStringsDir = QStringLiteral(ORVALIS_SOURCE_DIR "/data/strings");

// The firmware libraries and the updater stand alone and carry their own texts.
const QStringList kScannedFolders{QStringLiteral("src"), QStringLiteral("tools/screenshots")};
// Written relative to the source folder and without a trailing slash, because ReadSources compares
// them with relative paths and adds the slash itself.
const QStringList kSkippedFolders{QStringLiteral("src/firmware"), QStringLiteral("src/updater")};

// Where each text number is used: number -> files.
using TUses = std::map<int, std::set<QString>>;

struct TSource
{
    QString path; // relative to the source folder
    QString code; // without comments and string contents
};

// Comments go, string and character literals become empty, so neither can look like code.
QString StripCommentsAndLiterals(const QString& text)
{
    // A single pass copies plain code and jumps over the rest, so a quote inside a comment or a
    // "//" inside a string is not taken for a start of its own. For example, `Show("a, 5", 12); //
    // 7` becomes `Show("", 12); `, where 12 is the one number left and the comma in the string no
    // longer splits the arguments.
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == u'/' && i + 1 < n && text.at(i + 1) == u'/') {
            // Stops on the newline without consuming it, so the next round copies it and the code
            // before and after stays on separate lines.
            while (i < n && text.at(i) != u'\n') {
                ++i;
            }
            continue;
        }
        if (c == u'/' && i + 1 < n && text.at(i + 1) == u'*') {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            out += u' ';
            continue;
        }
        if (c == u'"' || c == u'\'') {
            // A digit separator (1'000) is no character literal.
            if (c == u'\'' && i > 0 && text.at(i - 1).isDigit()) {
                // Dropping the separator joins the digits, so 1'000 is later read as the single
                // number 1000 and not as 1 and 000.
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && text.at(j) != c && text.at(j) != u'\n') {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the literal. This can carry j past n, which is why the loops compare with `<`
                // and not with `!=`. A newline ends the scan as well, which limits an unpaired
                // quote to its own line.
                j += text.at(j) == u'\\' ? 2 : 1;
            }
            out += c;
            out += c;
            i = j + 1;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

// Paths are made relative to the source folder before they are compared and stored, so the skip
// test and the failure messages do not depend on where the tree lies. A file that cannot be opened
// is left out without a message; the tests on the size and content of the collection are what
// would show a scan that found too little.
std::vector<TSource> ReadSources()
{
    std::vector<TSource> sources;
    const QDir root(kSourceDir);
    for (const QString& folder : kScannedFolders) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = root.relativeFilePath(it.next());
            bool skipped = false;
            for (const QString& skip : kSkippedFolders) {
                // The added slash limits the match to the folder itself: "src/updater/a.cpp" is
                // skipped, while "src/updater_view.cpp" would be kept.
                skipped = skipped || path.startsWith(skip + u'/');
            }
            QFile file(root.filePath(path));
            if (skipped || !file.open(QIODevice::ReadOnly)) {
                continue;
            }
            sources.push_back({path, StripCommentsAndLiterals(QString::fromUtf8(file.readAll()))});
        }
    }
    return sources;
}

// The top-level pieces between the bracket at `open` and its partner, split at commas.
QStringList SplitBracketed(const QString& code, qsizetype open)
{
    // `open` must be the index of the opening bracket, as that character raises the depth to 1.
    // The three bracket kinds share one counter, and inner brackets stay in the piece: "(a, f(b,
    // c), {1, 2})" gives "a", "f(b, c)" and "{1, 2}". Empty brackets give one empty piece, and so
    // does the end of a list with a trailing comma. If the partner is never met, the pieces
    // finished so far are returned without the last one.
    QStringList pieces;
    QString current;
    int depth = 0;
    for (qsizetype i = open; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'(' || c == u'[' || c == u'{') {
            if (++depth == 1) {
                continue;
            }
        } else if (c == u')' || c == u']' || c == u'}') {
            if (--depth == 0) {
                pieces << current.trimmed();
                return pieces;
            }
        } else if (c == u',' && depth == 1) {
            pieces << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    return pieces;
}

// The numbers an argument names: a literal, the literal branches of a choice, every number of a list.
QList<int> ArgumentNumbers(const QString& argument)
{
    // Expects a trimmed argument, as SplitBracketed delivers it, because the patterns are anchored
    // at both ends. "n == 2 ? 46 : 47" gives 46 and 47 but not the 2 of the condition, and "on ?
    // 46 : other" gives 46 alone. A plain name or another expression gives an empty list, so a
    // number passed through a variable has to be found by one of the other forms.
    static const QRegularExpression literal(QStringLiteral("^\\d+$"));
    static const QRegularExpression choice(QStringLiteral("^[^?]*\\?\\s*(\\w+)\\s*:\\s*(\\w+)$"));
    static const QRegularExpression number(QStringLiteral("\\b\\d+\\b"));
    QList<int> numbers;
    if (literal.match(argument).hasMatch()) {
        numbers << argument.toInt();
    } else if (const QRegularExpressionMatch m = choice.match(argument); m.hasMatch()) {
        for (int k = 1; k <= 2; ++k) {
            bool ok = false;
            const int value = m.captured(k).toInt(&ok);
            if (ok) {
                numbers << value;
            }
        }
    } else if (argument.startsWith(u'{')) {
        for (const QRegularExpressionMatch& m : number.globalMatch(argument)) {
            numbers << m.captured().toInt();
        }
    }
    return numbers;
}

// Functions taking a text number, by name: the positions of their text-number parameters. Found from
// the parameter names the code uses for text numbers, and from one-parameter forwarders to the lookup.
std::map<QString, std::set<int>> TextFunctions(const std::vector<TSource>& sources)
{
    // The lookup functions are the seeds. Names are kept without their class, so functions of the
    // same name in different classes or overloads share one entry, which holds the union of their
    // positions.
    std::map<QString, std::set<int>> functions{{QStringLiteral("GetText"), {0}},
                                               {QStringLiteral("GetTextInLanguage"), {0}}};
    static const QRegularExpression declaration(
        QStringLiteral("\\b(\\w+)\\s*\\(([^()]*\\bint\\s+\\w+[^()]*)\\)"));
    // A new parameter that carries a text number must have one of these names for its function to
    // be recognised, unless the function is a forwarder.
    static const QRegularExpression textName(
        QStringLiteral("^(text|textNumber|\\w+Text|\\w*TextId|captionId|messageId|editLabelId)$"));
    static const QRegularExpression parameter(QStringLiteral("^(?:const\\s+)?int\\s+(\\w+)(?:\\s*=.*)?$"));
    static const QRegularExpression forwarder(QStringLiteral(
        "\\bQString\\s+(\\w+)\\s*\\(\\s*int\\s+(\\w+)\\s*\\)\\s*(?:const\\s*)?\\{([^{}]*)\\}"));
    for (const TSource& source : sources) {
        for (const QRegularExpressionMatch& m : declaration.globalMatch(source.code)) {
            // Positions are counted from 0 over the whole parameter list, as SplitBracketed
            // numbers the arguments of a call: in `Show(const QString& title, int captionId)` the
            // text number is at position 1.
            const QStringList parameters = m.captured(2).split(u',');
            for (int k = 0; k < parameters.size(); ++k) {
                const QRegularExpressionMatch p = parameter.match(parameters.at(k).trimmed());
                if (p.hasMatch() && textName.match(p.captured(1)).hasMatch()) {
                    functions[m.captured(1)].insert(k);
                }
            }
        }
    }
    // Forwarders of forwarders, until nothing new turns up.
    for (bool grown = true; grown;) {
        // Repeats because a forwarder may be read before the one it calls. If B calls A and A
        // calls GetText, a pass that meets B first adds just A, and the next pass adds B. Names
        // already known are skipped, so a pass can grow the map only by new names and the loop
        // ends.
        grown = false;
        for (const TSource& source : sources) {
            for (const QRegularExpressionMatch& m : forwarder.globalMatch(source.code)) {
                const QString name = m.captured(1);
                if (functions.count(name) != 0) {
                    continue;
                }
                for (const auto& [callee, positions] : functions) {
                    const QRegularExpression call(
                        QStringLiteral("\\b%1\\s*\\(\\s*%2\\s*[,)]")
                            .arg(QRegularExpression::escape(callee), m.captured(2)));
                    // The forwarder's own parameter must be the first argument of the call, and
                    // the callee must take a text number there. `{ return GetText(id); }` with
                    // parameter `id` qualifies, while `{ return GetText(5); }` does not; its 5 is
                    // collected as an ordinary literal argument.
                    if (positions.count(0) != 0 && call.match(m.captured(3)).hasMatch()) {
                        functions[name].insert(0);
                        grown = true;
                        break;
                    }
                }
            }
        }
    }
    return functions;
}

void Use(TUses& uses, int number, const QString& path)
{
    // Zero stands for no text, as in the result of FindTextNumber. It is also what toInt returns
    // for digits that do not fit an int, so those are dropped here too.
    if (number > 0) {
        uses[number].insert(path);
    }
}

// Every text number the sources pass to the lookup: literal arguments of text functions, named
// constants kText…, functions …Text returning numbers, tables of records with a text-number member and
// assignments to such members.
TUses CollectTextNumbers()
{
    // The order matters: functions are gathered from all sources first, since a call in one file
    // may use a function declared in another. The loop below then applies each form to one source
    // at a time.
    const std::vector<TSource> sources = ReadSources();
    const std::map<QString, std::set<int>> functions = TextFunctions(sources);
    // kText… constants that measure a text (its length, margin, buffer) are no text numbers.
    static const QRegularExpression constant(
        QStringLiteral("\\b(kText\\w*)\\s*(?:\\[\\s*\\d*\\s*\\])?\\s*(=|\\{)"));
    // These words count wherever they stand in the constant's name, so a constant that does hold a
    // text number must be named without them.
    static const QRegularExpression measure(
        QStringLiteral("(Bytes|Limit|Capacity|Margin|Length|Size|Width|Height|Max|Min|Count|Lines)"));
    static const QRegularExpression number(QStringLiteral("\\b\\d+\\b"));
    static const QRegularExpression call(QStringLiteral("\\b(\\w+)\\s*\\("));
    static const QRegularExpression textFunction(
        QStringLiteral("\\bint\\s+(?:\\w+::)*\\w*Text\\w*\\s*\\([^;{)]*\\)\\s*(?:const\\s*)?\\{"));
    static const QRegularExpression returned(QStringLiteral("\\breturn\\s+(\\d+)\\s*;"));
    static const QRegularExpression record(QStringLiteral("\\bstruct\\s+(\\w+)\\s*\\{([^{}]*)\\}"));
    static const QRegularExpression member(QStringLiteral("^int\\s+(text|\\w+Text)(\\s*=\\s*\\d+)?$"));
    static const QRegularExpression assignment(QStringLiteral("\\b\\w*Text\\s*=\\s*(\\d+)\\s*;"));
    TUses uses;
    for (const TSource& source : sources) {
        const QString& code = source.code;
        for (const QRegularExpressionMatch& m : constant.globalMatch(code)) {
            if (measure.match(m.captured(1)).hasMatch()) {
                continue;
            }
            // Reading starts at the "=" or "{", after the array size: `kTextIds[3] = {20, 21,
            // 22};` gives 20, 21 and 22 but not 3.
            const qsizetype end = code.indexOf(u';', m.capturedEnd());
            const QString initializer = code.mid(m.capturedStart(2), end - m.capturedStart(2));
            for (const QRegularExpressionMatch& n : number.globalMatch(initializer)) {
                Use(uses, n.captured().toInt(), source.path);
            }
        }
        for (const QRegularExpressionMatch& m : call.globalMatch(code)) {
            const auto found = functions.find(m.captured(1));
            if (found == functions.end()) {
                continue;
            }
            // The call pattern ends with its parenthesis, so capturedEnd() - 1 is the opening
            // bracket that SplitBracketed needs. Declarations match the pattern too, but an
            // argument such as "int text" is no literal and adds nothing. A position past the last
            // argument means that a default value was left out of the call.
            const QStringList arguments = SplitBracketed(code, m.capturedEnd() - 1);
            for (const int position : found->second) {
                if (position < arguments.size()) {
                    for (const int n : ArgumentNumbers(arguments.at(position))) {
                        Use(uses, n, source.path);
                    }
                }
            }
        }
        for (const QRegularExpressionMatch& m : textFunction.globalMatch(code)) {
            // SplitBracketed serves here to find the closing brace of the function; joining the
            // pieces puts the top-level commas back. Limiting the search to the body keeps the
            // numbers returned by other functions out. Returns in nested blocks are seen, since
            // inner braces stay in the text.
            const QStringList body{SplitBracketed(code, m.capturedEnd() - 1).join(u',')};
            for (const QRegularExpressionMatch& r : returned.globalMatch(body.constFirst())) {
                Use(uses, r.captured(1).toInt(), source.path);
            }
        }
        for (const QRegularExpressionMatch& m : record.globalMatch(code)) {
            const QStringList members = m.captured(2).split(u';', Qt::SkipEmptyParts);
            std::set<int> positions;
            // A member's position is its place among the declarations, which is also its column in
            // a table row. With `struct TRow { int id; int captionText; };` the position is 1, so
            // the row `{7, 46}` yields 46 and not 7.
            int position = 0;
            for (const QString& entry : members) {
                if (entry.trimmed().isEmpty()) {
                    continue;
                }
                if (member.match(entry.trimmed()).hasMatch()) {
                    positions.insert(position);
                }
                ++position;
            }
            if (positions.empty()) {
                continue;
            }
            // The table is looked for in the source that defines the struct, as both patterns run
            // over the same `code`. The array size may be blank or a literal.
            const QRegularExpression table(
                QStringLiteral("\\b%1\\s+\\w+\\s*\\[\\s*\\d*\\s*\\]\\s*=\\s*\\{").arg(m.captured(1)));
            for (const QRegularExpressionMatch& t : table.globalMatch(code)) {
                for (const QString& row : SplitBracketed(code, t.capturedEnd() - 1)) {
                    // Leaves out the empty piece after a trailing comma and rows that are not
                    // written in braces of their own, whose fields could not be matched to
                    // positions.
                    if (!row.startsWith(u'{')) {
                        continue;
                    }
                    const QStringList fields = SplitBracketed(row, 0);
                    for (const int k : positions) {
                        if (k < fields.size()) {
                            for (const int n : ArgumentNumbers(fields.at(k))) {
                                Use(uses, n, source.path);
                            }
                        }
                    }
                }
            }
        }
        // Takes members set after construction, such as `row.captionText = 46;`, and also default
        // values in a struct, which the row scan above does not read.
        for (const QRegularExpressionMatch& m : assignment.globalMatch(code)) {
            Use(uses, m.captured(1).toInt(), source.path);
        }
    }
    return uses;
}

// The %1-style markers of a text.
std::set<QString> Markers(const QString& text)
{
    // A set ignores order and repetition, so a translation may move its values: "%1 of %2" and
    // "%2: %1" have the same markers.
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    std::set<QString> markers;
    for (const QRegularExpressionMatch& m : marker.globalMatch(text)) {
        markers.insert(m.captured());
    }
    return markers;
}

class ShippedTranslationsTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, as scanning the tree for each test would
    // repeat the same work. The tables are cleared first so that texts loaded by another suite
    // cannot fill a gap in the shipped ones. The log sink is set just around the load, so s_log
    // holds what loading reported and nothing that the tests cause later.
    static void SetUpTestSuite()
    {
        s_uses = new TUses(CollectTextNumbers());
        CTranslationController::ClearTranslations();
        CLogController::SetLogSink([](const QString& line) { s_log << line; });
        CTranslationController::LoadTranslationsFrom(kStringsDir);
        CLogController::SetLogSink({});
    }
    static void TearDownTestSuite()
    {
        CTranslationController::ClearTranslations();
        delete s_uses;
        s_uses = nullptr;
    }

    static QString Where(int number)
    {
        // `at` throws for a number that was not collected, so this is for numbers known to be in
        // the map.
        return QStringList(s_uses->at(number).begin(), s_uses->at(number).end()).join(u' ');
    }

    static TUses* s_uses;
    static QStringList s_log;
};

TUses* ShippedTranslationsTest::s_uses = nullptr;
QStringList ShippedTranslationsTest::s_log;

const char* const kLanguageNames[] = {"Portuguese", "English", "Spanish", "French"};

// The collector must see each way the code names a text, or the check below proves nothing.
TEST_F(ShippedTranslationsTest, CollectorFindsEachFormOfTextNumber)
{
    // Each row stands for one way of naming a text. The check asks whether the number was
    // collected, not by which pattern, so a number that the sources also use in another form would
    // no longer prove its row. When the sources give up one of these numbers, the row needs
    // another example of the same form.
    const struct
    {
        int number;
        const char* form;
    } kForms[] = {
        {230, "constant in a header"},
        {1411, "constant of a controller"},
        {196, "number returned by a …Text function"},
        {46, "table of captions"},
        {100, "literal passed to a forwarder"},
        {1417, "literal of SetTextIds in the screenshot tool"},
        {20, "list constant"},
        {2025, "literal passed to the lookup"},
    };
    for (const auto& form : kForms) {
        EXPECT_EQ(s_uses->count(form.number), 1U) << form.form << ": text " << form.number;
    }
    // Constants that measure a text are not text numbers.
    EXPECT_EQ(s_uses->count(8), 0U) << Where(8).toStdString();
}

TEST_F(ShippedTranslationsTest, EveryTextTheCodeShowsIsWrittenInEachLanguage)
{
    // Anything logged while the tables were loaded counts as a failure, and the lines themselves
    // are shown.
    EXPECT_TRUE(s_log.isEmpty()) << s_log.join(u'\n').toStdString();
    // With an empty or tiny collection the loop below would pass without checking much, so the
    // test stops here.
    ASSERT_GT(s_uses->size(), 100U);
    for (const auto& [number, files] : *s_uses) {
        for (int language = 0; language < CTranslationController::kLanguageCount; ++language) {
            const QString text = CTranslationController::GetTextInLanguage(number, language);
            // A text counts as not written when it is blank or reads as its own number in
            // parentheses, for example "(230)" for text 230.
            EXPECT_FALSE(text.trimmed().isEmpty() || text == QStringLiteral("(%1)").arg(number))
                << "text " << number << " in " << kLanguageNames[language] << " is not written; used in "
                << Where(number).toStdString();
        }
    }
}

// Log lines and labels join texts with values: every language keeps the English text's %1 markers and
// its trailing blank.
TEST_F(ShippedTranslationsTest, TranslationsKeepMarkersAndTrailingBlanks)
{
    constexpr int kEnglish = 1;
    for (const auto& [number, files] : *s_uses) {
        const QString english = CTranslationController::GetTextInLanguage(number, kEnglish);
        for (int language = 0; language < CTranslationController::kLanguageCount; ++language) {
            const QString text = CTranslationController::GetTextInLanguage(number, language);
            EXPECT_EQ(Markers(text), Markers(english))
                << "text " << number << " in " << kLanguageNames[language] << ": " << text.toStdString();
            // Compares whether a blank ends the text, not how many: code that appends a value
            // relies on it to keep the words and the value apart.
            EXPECT_EQ(text.endsWith(u' '), english.endsWith(u' '))
                << "text " << number << " in " << kLanguageNames[language] << ": \"" << text.toStdString()
                << "\"";
        }
    }
}

// Built-in texts that dialogs pass through the lookup by text find their translation.
TEST_F(ShippedTranslationsTest, BuiltInDialogTextsAreTranslatedByText)
{
    const struct
    {
        const char* builtIn;
        const char* english;
    } kCases[] = {
        {"Este modelo será convertido para a última versão de firmware. Confirma?",
         "This model will be converted to the latest firmware version. Confirm?"},
        {"Telemetry", "Telemetry"},
        {"Telemetry disabled!", "Telemetry disabled!"},
    };
    constexpr int kEnglish = 1;
    constexpr int kFrench = 3;
    for (const auto& row : kCases) {
        // Translate depends on the language set at the moment of the call, so it is set before
        // each lookup. The first row is Portuguese and must come out in English. For French it is
        // enough that the result differs from the English text, which leaves the wording free to
        // change.
        CConfigurationController::SetLanguage(kEnglish);
        EXPECT_EQ(CTranslationController::Translate(QString::fromUtf8(row.builtIn)),
                  QString::fromUtf8(row.english));
        CConfigurationController::SetLanguage(kFrench);
        EXPECT_NE(CTranslationController::Translate(QString::fromUtf8(row.builtIn)),
                  QString::fromUtf8(row.english))
            << row.builtIn;
    }
    // The language is shared state that outlives the test. The EXPECT checks do not end the test,
    // so this line is reached after a failed row as well.
    CConfigurationController::SetLanguage(0);
}

// Every written text of one language, by number.
std::map<int, QString> WrittenTexts(int language)
{
    // Numbers above this bound are not looked at, so it must stay at or above the highest number
    // in the tables. Gaps in the numbering do no harm, as unwritten entries are left out of the
    // result.
    constexpr int kLastText = 4000;
    std::map<int, QString> texts;
    for (int number = 1; number <= kLastText; ++number) {
        const QString text = CTranslationController::GetTextInLanguage(number, language);
        if (!text.isEmpty() && text != QStringLiteral("(%1)").arg(number)) {
            texts[number] = text;
        }
    }
    return texts;
}

// One thing has one name in each language: the words left for another are not used anywhere.
TEST_F(ShippedTranslationsTest, EachLanguageNamesOneThingWithOneWord)
{
    const struct
    {
        int language;
        const char* avoided; // a pattern, without regard to case
        const char* used;
    } kTerms[] = {
        {0, "\\bstatus\\b", "estado"},       {0, "\\betapas?\\b", "passo"},
        {0, "\\bdescritor", "descrição"},    {0, "\\btags?\\b", "etiqueta"},
        {0, "\\blog\\b", "registro"},        {0, "\\bslots?\\b", "posição"},
        {2, "\\betapas?\\b", "paso"},        {2, "\\brack\\b", "bastidor"},
        {2, "\\ben lotes?\\b", "por lotes"}, {3, "micrologiciel", "firmware"},
        {3, "\\bcana(l|ux)\\b", "voie"},     {3, "\\ben lots?\\b", "par lot"},
        {3, "\\bgroupée?\\b", "par lot"},
    };
    for (const auto& term : kTerms) {
        // Without Unicode properties, \b does not count "é" as part of a word, so "groupé"
        // followed by a blank would have no boundary at its end and would slip through. Patterns
        // without a closing \b, such as "\bdescritor", also catch longer forms like the plural.
        const QRegularExpression avoided(QString::fromUtf8(term.avoided),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::UseUnicodePropertiesOption);
        for (const auto& [number, text] : WrittenTexts(term.language)) {
            EXPECT_FALSE(avoided.match(text).hasMatch())
                << "text " << number << " in " << kLanguageNames[term.language] << " says " << term.avoided
                << " where the others say " << term.used << ": " << text.toStdString();
        }
    }
    // One English word names one thing: its entries read the same in every language.
    std::map<QString, std::set<int>> englishWords;
    for (const auto& [number, text] : WrittenTexts(1)) {
        // Entries are grouped by exact spelling, capitals included. Texts with a blank are left
        // out, as they are phrases and not single words. A word with a single entry passes by
        // itself, so the check bears on words that several numbers share.
        if (!text.contains(u' ')) {
            englishWords[text].insert(number);
        }
    }
    for (const auto& [word, numbers] : englishWords) {
        for (int language = 0; language < CTranslationController::kLanguageCount; ++language) {
            std::set<QString> translations;
            for (const int number : numbers) {
                translations.insert(CTranslationController::GetTextInLanguage(number, language));
            }
            EXPECT_EQ(translations.size(), 1U)
                << '"' << word.toStdString() << "\" has " << translations.size() << " translations in "
                << kLanguageNames[language];
        }
    }
}

// French sets "?", "!", ";" and ":" after a no-break space, so that the sign never starts a line alone.
TEST_F(ShippedTranslationsTest, FrenchHighPunctuationFollowsANoBreakSpace)
{
    constexpr int kFrench = 3;
    // A sign that ends a word (not the colon of "15:22" or "http://").
    static const QRegularExpression sign(QStringLiteral("(.)([?!;:])(?=\\s|$|\\))"));
    const QString noBreakSpaces = QStringLiteral("\u00A0\u202F");
    for (const auto& [number, text] : WrittenTexts(kFrench)) {
        for (const QRegularExpressionMatch& m : sign.globalMatch(text)) {
            const QChar before = m.captured(1).at(0);
            // In "?!" the second sign directly follows the first, which is accepted. Otherwise the
            // character before must be one of the two no-break spaces, the normal or the narrow
            // one.
            const bool afterSign = QStringLiteral("?!").contains(before);
            EXPECT_TRUE(noBreakSpaces.contains(before) || afterSign)
                << "text " << number << ": \"" << text.toStdString() << "\" sets \""
                << m.captured(2).toStdString() << "\" after "
                << (before == u' ' ? "a plain space" : "no space");
        }
    }
}
} // namespace
