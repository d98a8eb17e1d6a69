#include "core/formula.h"
#include "core/dataconvert.h"
#include "core/global.h"

#include <QDebug>
#include <QHash>
#include <QMutex>
#include <QScriptEngine>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kHex = QStringLiteral("HEX");
const QString kHexLower = QStringLiteral("Hex");
const QString kDec = QStringLiteral("DEC");
const QString kAscii = QStringLiteral("ASCII");
const QString kString = QStringLiteral("String");

// Reads a decimal text as a whole number in [minimum, maximum]; false when it does not.
bool readWhole(const QString &text, qint64 minimum, qint64 maximum, qint64 *out)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok || v < minimum || v > maximum)
        return false;
    *out = v;
    return true;
}

qint32 readInt32(const QString &text)
{
    qint64 v = 0;
    return readWhole(text, INT32_MIN, INT32_MAX, &v) ? qint32(v) : 0;
}

// ---- the grammar of a unit formula ------------------------------------------------------
//
// A unit formula is one expression of this grammar, decided token by token over the text
// as the dictionary holds it; any other text is refused before a script engine sees it.
//
//   formula     := expression [ ";" ]
//   expression  := binary [ "?" expression ":" expression ]
//   binary      := unary { operator unary }
//   operator    := "||" "&&" "|" "^" "&" "==" "!=" "===" "!==" "<" ">" "<=" ">="
//                  "<<" ">>" ">>>" "+" "-" "*" "/" "%"
//   unary       := ( "+" | "-" | "!" | "~" ) unary | postfix
//   postfix     := primary { "." method "(" arguments ")" }
//   method      := toFixed toPrecision toExponential toString
//                  toUpperCase toLowerCase slice substr substring charAt charCodeAt
//                  indexOf lastIndexOf
//   primary     := number | string | "true" | "false" | "NaN" | "Infinity" | "N" | input
//                | "(" expression ")"
//                | function "(" arguments ")"
//                | "Math" "." mathFunction "(" arguments ")"
//                | "Math" "." mathConstant
//                | "String" "." "fromCharCode" "(" arguments ")"
//   arguments   := [ expression { "," expression } ]
//   function    := sqrt parseInt parseFloat Number String isNaN isFinite
//   mathFunction:= abs acos asin atan atan2 ceil cos exp floor log max min pow random
//                  round sin sqrt tan
//   mathConstant:= E LN10 LN2 LOG10E LOG2E PI SQRT1_2 SQRT2
//   number      := decimal digits with an optional fraction and exponent (12, 1.5, .5, 1e-3),
//                  or "0x"/"0X" and hexadecimal digits; no letter or digit may follow.
//                  A decimal is run as the decimal it reads as: "010" is ten, never octal
//   string      := '...' or "..." on one line (a tab may stand in it); a backslash escapes
//                  the next (ASCII) character
//   input       := "[" eight hexadecimal digits "]"   (IIIISSLL: the value of object IIIISS)
//
// Between tokens: ECMAScript's white space (isBlank) and line ends. Operators are read
// longest first, as ECMAScript reads them ("--" is one token, so "N--1" is refused and
// "N- -1" is not). The text is at most kMaxFormulaLength characters long, and groups,
// argument lists, unary operators and the first branches of conditionals nest at most
// kMaxFormulaNesting levels deep; a conditional's last branch continues its chain
// (a ? b : c ? d : e, a table of cases) and is no level of nesting.
//
// Such an expression can neither loop, nor call out beyond the functions listed (none of
// which takes code, keeps anything, or builds more than a few characters for each its
// arguments bring), nor change the engine: it runs on one shared engine as on a fresh one,
// and in a time and memory bounded by its length.
constexpr int kMaxFormulaLength = 1000;
constexpr int kMaxFormulaNesting = 32;
// The longest value text put in as a number.
constexpr int kMaxNumberText = 256;

bool isIdentStart(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '$';
}
bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool isHexDigit(QChar c)
{
    const ushort u = c.unicode();
    return isDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}
bool isIdentPart(QChar c) { return isIdentStart(c) || isDigit(c); }
// White space between tokens as ECMAScript reads it (tab, vertical tab, form feed and every
// space separator: blank, no-break space, U+2000 to U+200A, U+3000...) and the line ends
// CR and LF. The byte order mark is not one: the engine drops it, joining what it parts.
bool isBlank(QChar c)
{
    switch (c.unicode()) {
    case ' ': case '\t': case '\r': case '\n': case '\v': case '\f':
        return true;
    default:
        return c.unicode() > 0x7F && c.category() == QChar::Separator_Space;
    }
}

// The end of the number literal that begins at from (its first character a digit, or a
// point before a digit), as ECMAScript reads it; -1 when it is malformed or a letter or
// digit follows it.
int numberEnd(const QString &text, int from)
{
    const int n = text.size();
    int i = from;
    if (i + 1 < n && text.at(i) == QLatin1Char('0') && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        i += 2;
        const int digits = i;
        while (i < n && isHexDigit(text.at(i)))
            ++i;
        if (i == digits)
            return -1;
    } else {
        bool digits = false;
        while (i < n && isDigit(text.at(i))) {
            ++i;
            digits = true;
        }
        if (i < n && text.at(i) == QLatin1Char('.')) {
            ++i;
            while (i < n && isDigit(text.at(i))) {
                ++i;
                digits = true;
            }
        }
        if (!digits)
            return -1;
        if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
            ++i;
            if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
                ++i;
            const int exponent = i;
            while (i < n && isDigit(text.at(i)))
                ++i;
            if (i == exponent)
                return -1;
        }
    }
    if (i < n && (isIdentPart(text.at(i)) || text.at(i) == QLatin1Char('\\')))
        return -1;
    return i;
}

// A value text that may stand for N or an input object: one number literal of the
// grammar with an optional sign, and not longer than kMaxNumberText.
bool isNumberText(const QString &text)
{
    const int n = text.size();
    if (n == 0 || n > kMaxNumberText)
        return false;
    const int from = (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')) ? 1 : 0;
    if (from >= n || !(isDigit(text.at(from)) || text.at(from) == QLatin1Char('.')))
        return false;
    return numberEnd(text, from) == n;
}

// A number literal as the decimal it reads as: the leading zeros of a decimal's whole part
// dropped from index from on ("010" becomes "10", "00.5" "0.5"), since the engine would read
// "010" as an octal literal. A hexadecimal literal stays as it is.
QString withoutLeadingZeros(const QString &text, int from)
{
    int zeros = 0;
    while (from + zeros + 1 < text.size() && text.at(from + zeros) == QLatin1Char('0')
           && isDigit(text.at(from + zeros + 1)))
        ++zeros;
    if (zeros == 0)
        return text;
    QString decimal = text;
    decimal.remove(from, zeros);
    return decimal;
}

// What a value text is put in as: the decimal number it reads as when it is a number text
// ("-010" goes in as "-10", as every other reader of a value text, the write path and a
// recording's converter, reads it), else the empty place.
QString numberOrEmpty(const QString &text)
{
    if (!isNumberText(text))
        return QString();
    const int sign = (text.at(0) == QLatin1Char('-') || text.at(0) == QLatin1Char('+')) ? 1 : 0;
    return withoutLeadingZeros(text, sign);
}

// A checked formula: accepted, or refused and why. An accepted one is kept as the text
// the engine runs, in pieces: text as written, and the places of the value and of the
// input objects (each put in parenthesised, so that a negative number stays one operand).
struct Piece
{
    enum Kind { Text, Value, Input };
    Kind kind;
    QString text; // Text
    uint od;      // Input: the object IIIISS
};

struct CheckedFormula
{
    bool accepted = false;
    QString why; // the user's words for the refusal
    QVector<Piece> pieces;

    // The program for one value: valuePlace in N's places, the input objects' values
    // (numbers only) in theirs.
    QString program(const QString &valuePlace) const
    {
        Global *g = Global::instance();
        QString out;
        out.reserve(64);
        for (const Piece &piece : pieces) {
            switch (piece.kind) {
            case Piece::Text:
                out += piece.text;
                break;
            case Piece::Value:
                out += QLatin1Char('(') + valuePlace + QLatin1Char(')');
                break;
            case Piece::Input:
                out += QLatin1Char('(') + numberOrEmpty(g->getODValue(piece.od)) + QLatin1Char(')');
                break;
            }
        }
        return out;
    }
};

// Reads a formula token by token against the grammar above (recursive descent; the
// tokens are read as the parser asks for them, so the first fault found is the first in
// the text).
class FormulaChecker
{
public:
    explicit FormulaChecker(const QString &text) : m_text(text) {}

    CheckedFormula check()
    {
        CheckedFormula result;
        if (m_text.size() > kMaxFormulaLength) {
            result.why = Formula::tr("it is longer than %1 characters").arg(kMaxFormulaLength);
            return result;
        }
        expression(0);
        if (!m_failed && is(peek(), ";")) {
            // One ";" may end the formula. It is left out of the program (the expression's
            // value is the same without it); anything after it is a second statement.
            const Token semicolon = peek();
            m_peeked = false;
            if (peek().kind != Token::End)
                unexpected(semicolon);
        }
        if (!m_failed && peek().kind != Token::End)
            unexpected(peek());
        if (m_failed) {
            result.why = m_why;
            return result;
        }
        result.accepted = true;
        result.pieces = m_pieces;
        return result;
    }

private:
    struct Token
    {
        enum Kind { End, Number, String, Identifier, Input, Punctuator, Fault };
        Kind kind = End;
        int start = 0;
        QString text;
        uint od = 0;
    };

    static const QSet<QString> &names(int which)
    {
        static const QSet<QString> functions = {
            QStringLiteral("sqrt"), QStringLiteral("parseInt"), QStringLiteral("parseFloat"),
            QStringLiteral("Number"), QStringLiteral("String"), QStringLiteral("isNaN"),
            QStringLiteral("isFinite"),
        };
        static const QSet<QString> mathFunctions = {
            QStringLiteral("abs"), QStringLiteral("acos"), QStringLiteral("asin"), QStringLiteral("atan"),
            QStringLiteral("atan2"), QStringLiteral("ceil"), QStringLiteral("cos"), QStringLiteral("exp"),
            QStringLiteral("floor"), QStringLiteral("log"), QStringLiteral("max"), QStringLiteral("min"),
            QStringLiteral("pow"), QStringLiteral("random"), QStringLiteral("round"), QStringLiteral("sin"),
            QStringLiteral("sqrt"), QStringLiteral("tan"),
        };
        static const QSet<QString> mathConstants = {
            QStringLiteral("E"), QStringLiteral("LN10"), QStringLiteral("LN2"), QStringLiteral("LOG10E"),
            QStringLiteral("LOG2E"), QStringLiteral("PI"), QStringLiteral("SQRT1_2"), QStringLiteral("SQRT2"),
        };
        static const QSet<QString> methods = {
            QStringLiteral("toFixed"), QStringLiteral("toPrecision"), QStringLiteral("toExponential"),
            QStringLiteral("toString"), QStringLiteral("toUpperCase"), QStringLiteral("toLowerCase"),
            QStringLiteral("slice"), QStringLiteral("substr"), QStringLiteral("substring"),
            QStringLiteral("charAt"), QStringLiteral("charCodeAt"), QStringLiteral("indexOf"),
            QStringLiteral("lastIndexOf"),
        };
        static const QSet<QString> stringFunctions = {QStringLiteral("fromCharCode")};
        static const QSet<QString> values = {
            QStringLiteral("true"), QStringLiteral("false"), QStringLiteral("NaN"), QStringLiteral("Infinity"),
        };
        static const QSet<QString> binary = {
            QStringLiteral("||"), QStringLiteral("&&"), QStringLiteral("|"), QStringLiteral("^"),
            QStringLiteral("&"), QStringLiteral("=="), QStringLiteral("!="), QStringLiteral("==="),
            QStringLiteral("!=="), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="),
            QStringLiteral(">="), QStringLiteral("<<"), QStringLiteral(">>"), QStringLiteral(">>>"),
            QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"), QStringLiteral("/"),
            QStringLiteral("%"),
        };
        static const QSet<QString> unary = {
            QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("!"), QStringLiteral("~"),
        };
        switch (which) {
        case 0: return functions;
        case 1: return mathFunctions;
        case 2: return mathConstants;
        case 3: return methods;
        case 4: return values;
        case 5: return binary;
        case 6: return unary;
        default: return stringFunctions;
        }
    }
    enum { Functions, MathFunctions, MathConstants, Methods, Values, Binary, Unary, StringFunctions };

    // ECMAScript's punctuators, longest first: each is read whole, as the engine reads it
    // (comments begin with two of them).
    static const QStringList &punctuators()
    {
        static const QStringList list = {
            QStringLiteral(">>>="), QStringLiteral("==="), QStringLiteral("!=="), QStringLiteral(">>>"),
            QStringLiteral("<<="), QStringLiteral(">>="), QStringLiteral("//"), QStringLiteral("/*"),
            QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("=="), QStringLiteral("!="),
            QStringLiteral("++"), QStringLiteral("--"), QStringLiteral("<<"), QStringLiteral(">>"),
            QStringLiteral("&&"), QStringLiteral("||"), QStringLiteral("+="), QStringLiteral("-="),
            QStringLiteral("*="), QStringLiteral("/="), QStringLiteral("%="), QStringLiteral("&="),
            QStringLiteral("|="), QStringLiteral("^="), QStringLiteral("{"), QStringLiteral("}"),
            QStringLiteral("("), QStringLiteral(")"), QStringLiteral("["), QStringLiteral("]"),
            QStringLiteral("."), QStringLiteral(";"), QStringLiteral(","), QStringLiteral("<"),
            QStringLiteral(">"), QStringLiteral("+"), QStringLiteral("-"), QStringLiteral("*"),
            QStringLiteral("/"), QStringLiteral("%"), QStringLiteral("&"), QStringLiteral("|"),
            QStringLiteral("^"), QStringLiteral("!"), QStringLiteral("~"), QStringLiteral("?"),
            QStringLiteral(":"), QStringLiteral("="),
        };
        return list;
    }

    // Reads the token at m_pos (after blanks); the blanks go to the pieces.
    Token read()
    {
        const int n = m_text.size();
        const int blanks = m_pos;
        while (m_pos < n && isBlank(m_text.at(m_pos)))
            ++m_pos;
        if (m_pos > blanks) {
            // Put in as the engine reads them; a space for any outside ASCII.
            QString spaces = m_text.mid(blanks, m_pos - blanks);
            for (QChar &c : spaces) {
                if (c.unicode() > 0x7F)
                    c = QLatin1Char(' ');
            }
            appendText(spaces);
        }
        Token t;
        t.start = m_pos;
        if (m_pos >= n)
            return t;
        const QChar c = m_text.at(m_pos);
        int end = -1;
        if (isDigit(c) || (c == QLatin1Char('.') && m_pos + 1 < n && isDigit(m_text.at(m_pos + 1)))) {
            t.kind = Token::Number;
            end = numberEnd(m_text, m_pos);
        } else if (isIdentStart(c)) {
            t.kind = Token::Identifier;
            end = m_pos + 1;
            while (end < n && isIdentPart(m_text.at(end)))
                ++end;
            if (end < n && m_text.at(end) == QLatin1Char('\\'))
                end = -1; // an escaped identifier character
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            t.kind = Token::String;
            end = stringEnd(m_pos);
        } else if (c == QLatin1Char('[') && m_pos + 9 < n && m_text.at(m_pos + 9) == QLatin1Char(']')
                   && std::all_of(m_text.constBegin() + m_pos + 1, m_text.constBegin() + m_pos + 9, isHexDigit)) {
            t.kind = Token::Input;
            end = m_pos + 10;
            t.od = DataConvert::hexToUInt(m_text.mid(m_pos + 1, 6));
        } else {
            for (const QString &p : punctuators()) {
                if (m_text.midRef(m_pos, p.size()) == p) {
                    t.kind = Token::Punctuator;
                    end = m_pos + p.size();
                    break;
                }
            }
        }
        if (end < 0) {
            // The text from here to its next blank names the fault.
            end = m_pos + 1;
            while (end < n && !isBlank(m_text.at(end)))
                ++end;
            t.kind = Token::Fault;
        }
        t.text = m_text.mid(m_pos, end - m_pos);
        m_pos = end;
        return t;
    }

    // The end of the string literal that begins at from; -1 when it is not closed on its
    // line or holds a character the engine might not read as the text shows it.
    int stringEnd(int from) const
    {
        const QChar quote = m_text.at(from);
        for (int i = from + 1; i < m_text.size(); ++i) {
            const QChar c = m_text.at(i);
            if (c == quote)
                return i + 1;
            if (c == QLatin1Char('\t'))
                continue;
            if (c == QLatin1Char('\\')) {
                ++i;
                if (i >= m_text.size() || m_text.at(i).unicode() < 0x20 || m_text.at(i).unicode() > 0x7E)
                    return -1;
                continue;
            }
            switch (c.category()) {
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Other_Surrogate:
            case QChar::Other_PrivateUse:
            case QChar::Other_NotAssigned:
            case QChar::Separator_Line:
            case QChar::Separator_Paragraph:
                return -1;
            default:
                break;
            }
        }
        return -1;
    }

    const Token &peek()
    {
        if (!m_peeked) {
            m_next = read();
            m_peeked = true;
        }
        return m_next;
    }

    // Takes the next token into the pieces.
    Token take()
    {
        const Token t = peek();
        m_peeked = false;
        switch (t.kind) {
        case Token::Identifier:
            if (t.text == QLatin1String("N")) {
                m_pieces.append({Piece::Value, QString(), 0});
                break;
            }
            // The square root may be written without "Math.".
            appendText(t.text == QLatin1String("sqrt") ? QStringLiteral("Math.sqrt") : t.text);
            break;
        case Token::Input:
            m_pieces.append({Piece::Input, QString(), t.od});
            break;
        case Token::Number:
            // The number the grammar read: decimal, whatever its leading zeros.
            appendText(withoutLeadingZeros(t.text, 0));
            break;
        default:
            appendText(t.text);
            break;
        }
        return t;
    }

    void appendText(const QString &text)
    {
        if (m_pieces.isEmpty() || m_pieces.last().kind != Piece::Text)
            m_pieces.append({Piece::Text, QString(), 0});
        m_pieces.last().text += text;
    }

    bool is(const Token &t, const char *punctuator) const
    {
        return t.kind == Token::Punctuator && t.text == QLatin1String(punctuator);
    }

    bool fail(const QString &why)
    {
        if (!m_failed) {
            m_failed = true;
            m_why = why;
        }
        return false;
    }

    bool unexpected(const Token &t)
    {
        if (t.kind == Token::End)
            return fail(Formula::tr("it ends before its expression is complete"));
        if (t.kind == Token::Fault && (t.text.startsWith(QLatin1Char('\'')) || t.text.startsWith(QLatin1Char('"'))))
            return fail(Formula::tr("the text in quotes at character %1 is not closed on its line or holds a "
                                    "control character")
                            .arg(t.start + 1));
        QString shown = t.text;
        if (shown.size() > 20)
            shown = shown.left(20) + QStringLiteral("...");
        return fail(Formula::tr("\"%1\" at character %2 is not part of a unit formula").arg(shown).arg(t.start + 1));
    }

    bool expect(const char *punctuator)
    {
        if (!is(peek(), punctuator))
            return unexpected(peek());
        take();
        return true;
    }

    bool deeper(int depth)
    {
        if (depth > kMaxFormulaNesting)
            return fail(Formula::tr("it nests deeper than %1 levels").arg(kMaxFormulaNesting));
        return true;
    }

    // A conditional's first branch nests; its last continues the chain on this level, so
    // that a table of cases (N==0?'Off':N==1?'On':...) is bounded by the length alone.
    bool expression(int depth)
    {
        if (!deeper(depth))
            return false;
        for (;;) {
            if (!binary(depth))
                return false;
            if (!is(peek(), "?"))
                return true;
            take();
            if (!expression(depth + 1) || !expect(":"))
                return false;
        }
    }

    bool binary(int depth)
    {
        if (!unary(depth))
            return false;
        while (peek().kind == Token::Punctuator && names(Binary).contains(peek().text)) {
            take();
            if (!unary(depth))
                return false;
        }
        return true;
    }

    bool unary(int depth)
    {
        if (peek().kind == Token::Punctuator && names(Unary).contains(peek().text)) {
            take();
            return deeper(depth + 1) && unary(depth + 1);
        }
        return postfix(depth);
    }

    bool postfix(int depth)
    {
        if (!primary(depth))
            return false;
        while (is(peek(), ".")) {
            take();
            if (!listedCall(Methods, depth))
                return false;
        }
        return true;
    }

    // A name of the list and its arguments in parentheses.
    bool listedCall(int list, int depth)
    {
        if (peek().kind != Token::Identifier || !names(list).contains(peek().text))
            return unexpected(peek());
        take();
        return expect("(") && arguments(depth + 1);
    }

    bool primary(int depth)
    {
        const Token &t = peek();
        switch (t.kind) {
        case Token::Number:
        case Token::String:
        case Token::Input:
            take();
            return true;
        case Token::Identifier:
            if (t.text == QLatin1String("N") || names(Values).contains(t.text)) {
                take();
                return true;
            }
            // String(...) and String.fromCharCode(...).
            if (t.text == QLatin1String("String")) {
                take();
                if (!is(peek(), "."))
                    return expect("(") && arguments(depth + 1);
                take();
                return listedCall(StringFunctions, depth);
            }
            if (names(Functions).contains(t.text))
                return listedCall(Functions, depth);
            if (t.text == QLatin1String("Math")) {
                take();
                if (!expect("."))
                    return false;
                const Token &member = peek();
                if (member.kind == Token::Identifier && names(MathConstants).contains(member.text)) {
                    take();
                    return true;
                }
                return listedCall(MathFunctions, depth);
            }
            return unexpected(t);
        case Token::Punctuator:
            if (t.text == QLatin1String("(")) {
                take();
                return expression(depth + 1) && expect(")");
            }
            return unexpected(t);
        default:
            return unexpected(t);
        }
    }

    // After "(": arguments and the closing ")".
    bool arguments(int depth)
    {
        if (!deeper(depth))
            return false;
        if (is(peek(), ")")) {
            take();
            return true;
        }
        for (;;) {
            if (!expression(depth))
                return false;
            if (!is(peek(), ","))
                return expect(")");
            take();
        }
    }

    const QString &m_text;
    int m_pos = 0;
    Token m_next;
    bool m_peeked = false;
    bool m_failed = false;
    QString m_why;
    QVector<Piece> m_pieces;
};

// The check of a formula text, made once per thread and kept (a dictionary holds few
// distinct formulas); a text refused for its length alone is not kept.
CheckedFormula checked(const QString &expression)
{
    if (expression.size() > kMaxFormulaLength)
        return FormulaChecker(expression).check();
    thread_local QHash<QString, CheckedFormula> cache;
    auto it = cache.constFind(expression);
    if (it == cache.constEnd())
        it = cache.insert(expression, FormulaChecker(expression).check());
    return *it;
}

QScriptEngine &threadEngine()
{
    thread_local std::unique_ptr<QScriptEngine> engine;
    if (!engine)
        engine.reset(new QScriptEngine);
    return *engine;
}

// Runs an accepted formula's program on the thread's engine: it leaves nothing behind
// there, so the result is a fresh engine's.
QString run(const QString &program)
{
    QScriptEngine &engine = threadEngine();
    const QString result = engine.evaluate(program, QString(), 1).toString();
    engine.clearExceptions();
    return result;
}

// The key toDisplay evaluates a unit under.
QString displayKey(uint od, const QString &unit)
{
    if (unit == kDec || unit == kHexLower)
        return unit;
    const QString key = QStringLiteral("DEC ") + unit;
    return Global::instance()->getODFormulaKeys(od).contains(key) ? key : unit;
}

bool isFormatWord(const QString &unit)
{
    return unit == kDec || unit == kHex || unit == kHexLower || unit == kAscii || unit == kString;
}

// The refusals of the dictionary loaded last, told once.
struct Refusal
{
    uint od;
    QString key;
    QString why;
};
QMutex g_refusalsMutex;
QList<Refusal> g_refusals;
quint64 g_dictionaryGeneration = 0;

// The message that tells the refusals (at most this many named).
constexpr int kRefusalsNamed = 10;

QString refusalMessage(const QList<Refusal> &refusals)
{
    QStringList lines;
    for (int i = 0; i < refusals.size() && i < kRefusalsNamed; ++i) {
        const Refusal &r = refusals.at(i);
        lines << Formula::tr("The formula of object %1 under \"%2\" was refused: %3.")
                     .arg(QStringLiteral("%1").arg(r.od, 6, 16, QLatin1Char('0')).toUpper(), r.key, r.why);
    }
    if (refusals.size() > kRefusalsNamed)
        lines << Formula::tr("%1 more formulas were refused.").arg(refusals.size() - kRefusalsNamed);
    lines << Formula::tr("Values converted by a refused formula are shown unconverted, marked DEC.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

QString Formula::valueToString(uint od, uint data, const QByteArray &ba)
{
    const QString type = Global::instance()->getODDataType(od);
    if (type == QLatin1String("Unsigned8"))
        return QString::number(data & 0xFFu);
    if (type == QLatin1String("Unsigned16"))
        return QString::number(data & 0xFFFFu);
    if (type == QLatin1String("Unsigned32"))
        return QString::number(data);
    if (type == QLatin1String("Integer8"))
        return QString::number(qint8(quint8(data & 0xFFu)));
    if (type == QLatin1String("Integer16"))
        return QString::number(qint16(quint16(data & 0xFFFFu)));
    if (type == QLatin1String("Integer32"))
        return QString::number(qint32(data));
    if (type == QLatin1String("Visible String")) {
        if (ba.isNull())
            return QString();
        const int end = ba.indexOf('\0');
        return QString::fromLatin1(ba.constData(), end < 0 ? ba.size() : end);
    }
    return QString();
}

QString Formula::stringToValue(uint od, const QString &text)
{
    const QString type = Global::instance()->getODDataType(od);
    int width = 0;
    quint32 bits = 0;
    if (type == QLatin1String("Unsigned8") || type == QLatin1String("Integer8")) {
        width = 2;
        bits = quint32(readInt32(text)) & 0xFFu;
    } else if (type == QLatin1String("Unsigned16") || type == QLatin1String("Integer16")) {
        width = 4;
        bits = quint32(readInt32(text)) & 0xFFFFu;
    } else if (type == QLatin1String("Integer32")) {
        width = 8;
        bits = quint32(readInt32(text));
    } else if (type == QLatin1String("Unsigned32")) {
        width = 8;
        qint64 v = 0;
        if (readWhole(text, INT32_MIN, UINT32_MAX, &v))
            bits = quint32(v);
    } else {
        return QStringLiteral("ERROR");
    }
    return QStringLiteral("%1").arg(bits, width, 16, QLatin1Char('0')).toUpper();
}

QString Formula::evaluate(uint od, const QString &unit, const QString &valueText)
{
    return evaluate(od, unit, valueText, nullptr);
}

QString Formula::evaluate(uint od, const QString &unit, const QString &valueText, bool *refused)
{
    if (refused)
        *refused = false;
    if (valueText.isEmpty() || valueText == QLatin1String("0"))
        return QStringLiteral("0");
    if (unit == kHex || unit == kHexLower)
        return stringToValue(od, valueText);
    if (unit == kDec)
        return valueText;
    if (unit == kAscii) {
        // The 32 bits of the value, lowest byte first. A value with its top bit set (an
        // unsigned one above 2147483647, a negative signed one) shows its four characters.
        qint64 v = 0;
        const quint32 bits = readWhole(valueText, INT32_MIN, UINT32_MAX, &v) ? quint32(v) : 0;
        const QByteArray bytes = QByteArray::fromHex(DataConvert::uintToHex(bits).toLatin1());
        QString text;
        text.reserve(bytes.size());
        for (int i = bytes.size() - 1; i >= 0; --i)
            text.append(QChar::fromLatin1(bytes.at(i)));
        return text;
    }
    if (unit == kString)
        return QString();

    // A unit name or formula key: its expression, checked, with the value and the input
    // objects put in as numbers.
    const CheckedFormula formula = checked(Global::instance()->getODUnitFormula(od, unit));
    if (!formula.accepted) {
        if (refused)
            *refused = true;
        return refusedText();
    }
    return run(formula.program(numberOrEmpty(valueText)));
}

QString Formula::refusedText()
{
    return QStringLiteral("Error: formula refused");
}

void Formula::checkDictionary()
{
    Global *g = Global::instance();
    QList<Refusal> refusals;
    for (uint od : qAsConst(g->m_odList)) {
        for (const QString &key : g->getODFormulaKeys(od)) {
            // A format word converts without its expression.
            if (isFormatWord(key))
                continue;
            const CheckedFormula formula = checked(g->getODUnitFormula(od, key));
            if (!formula.accepted)
                refusals.append({od, key, formula.why});
        }
    }
    quint64 generation = 0;
    {
        QMutexLocker lock(&g_refusalsMutex);
        g_refusals = refusals;
        generation = ++g_dictionaryGeneration;
    }
    if (refusals.isEmpty())
        return;
    for (int i = 0; i < refusals.size() && i < kRefusalsNamed; ++i) {
        const Refusal &r = refusals.at(i);
        qWarning().noquote() << QStringLiteral("formula of %1 under \"%2\" refused (%3): %4")
                                    .arg(r.od, 6, 16, QLatin1Char('0'))
                                    .arg(r.key, r.why, g->getODUnitFormula(r.od, r.key).left(100));
    }
    if (refusals.size() > kRefusalsNamed)
        qWarning("%d more formulas refused", int(refusals.size() - kRefusalsNamed));
    // Told from the event loop: at start-up the dictionary is loaded before the main window
    // listens. A later load tells its own refusals instead.
    QMetaObject::invokeMethod(
        g,
        [generation]() {
            QList<Refusal> told;
            {
                QMutexLocker lock(&g_refusalsMutex);
                if (generation != g_dictionaryGeneration)
                    return;
                told = g_refusals;
            }
            emit Global::instance()->sigFormulaRefused(told.first().od, told.first().key, refusalMessage(told));
        },
        Qt::QueuedConnection);
}

QString Formula::unconvertedText(const QString &valueText)
{
    return tr("%1 (DEC)").arg(valueText);
}

QString Formula::toDisplay(uint od, const QString &unit, const QString &valueText)
{
    bool unconverted = false;
    const QString text = displayText(od, unit, valueText, &unconverted);
    return unconverted ? unconvertedText(valueText) : text;
}

QString Formula::displayText(uint od, const QString &unit, const QString &valueText, bool *unconverted)
{
    *unconverted = false;
    if (valueText.isEmpty() || valueText == QLatin1String("0"))
        return QStringLiteral("0");
    if (unit == kString)
        return valueText;
    // A refused formula converts nothing: the value as it came, said to be unconverted.
    return evaluate(od, displayKey(od, unit), valueText, unconverted);
}

double Formula::toDisplayNumber(uint od, const QString &unit, const QString &valueText)
{
    bool unconverted = false;
    const QString text = displayText(od, unit, valueText, &unconverted);
    if (unconverted)
        return qQNaN();
    bool ok = false;
    const double number = unit == kHex ? double(text.toUInt(&ok, 16)) : text.toDouble(&ok);
    // A formula's result that is no finite number (the engine's error text, a word,
    // Infinity) is no value of the drive's: no number, where 0 would be drawn.
    if ((!ok || !std::isfinite(number)) && unit != kString && !isFormatWord(displayKey(od, unit)))
        return qQNaN();
    return number;
}

QString Formula::lastReadDisplay(uint od, const QString &unit)
{
    const QString value = Global::instance()->getODValue(od);
    return value.isEmpty() ? QString() : toDisplay(od, unit, value);
}

// ---- whole recordings -----------------------------------------------------------------------

Formula::DisplayConverter::DisplayConverter(uint od, const QString &unit)
    : m_od(od), m_unit(unit), m_readHex(unit == kHex)
{
    if (unit == kString)
        return; // the text as it is, per value
    const QString key = displayKey(od, unit);
    if (key == kDec) {
        m_kind = Decimal;
        return;
    }
    if (key == kHex || key == kHexLower) {
        m_kind = Hexadecimal;
        return;
    }
    if (key == kAscii)
        return;

    // The program evaluate() runs, with N the parameter of a function; a refused formula
    // converts nothing (per value).
    const CheckedFormula formula = checked(Global::instance()->getODUnitFormula(od, key));
    if (!formula.accepted)
        return;
    QScriptEngine &engine = threadEngine();
    const QScriptValue function = engine.evaluate(QStringLiteral("(function(N) { return (")
                                                  + formula.program(QStringLiteral("N")) + QStringLiteral("); })"));
    engine.clearExceptions();
    if (!function.isFunction())
        return;
    m_function = function;
    m_kind = Compiled;
}

double Formula::DisplayConverter::operator()(const QString &valueText) const
{
    if (valueText.isEmpty() || valueText == QLatin1String("0"))
        return 0;
    switch (m_kind) {
    case Decimal:
        return valueText.toDouble();
    case Hexadecimal:
        return m_readHex ? double(stringToValue(m_od, valueText).toUInt(nullptr, 16))
                         : stringToValue(m_od, valueText).toDouble();
    case Compiled: {
        if (!isNumberText(valueText))
            break;
        bool ok = false;
        const double n = valueText.toDouble(&ok);
        if (!ok)
            break;
        QScriptValue f = m_function;
        const QScriptValue result = f.call(QScriptValue(), QScriptValueList() << QScriptValue(n));
        if (f.engine() && f.engine()->hasUncaughtException()) {
            f.engine()->clearExceptions();
            break;
        }
        // A finite number reads back from its text unchanged (the shortest round trip).
        if (!m_readHex && result.isNumber())
            return std::isfinite(result.toNumber()) ? result.toNumber() : qQNaN();
        // A text that reads as no finite number has no number (toDisplayNumber).
        bool read = false;
        const double number = m_readHex ? double(result.toString().toUInt(&read, 16))
                                        : result.toString().toDouble(&read);
        return read && std::isfinite(number) ? number : qQNaN();
    }
    case PerValue:
        break;
    }
    return toDisplayNumber(m_od, m_unit, valueText);
}
