/*
 * Parses boolean conditions over string attributes into a tree and evaluates it against an
 * attribute table. A lexer built on the scholar's tokenizer turns words and symbols into tokens
 * with one token of lookahead. A recursive-descent parser builds a chain of ConditionNode links,
 * each holding one ConditionTerm: a presence test, an equals or not-equals test against a value
 * list, a negation or a parenthesised sub-expression. AND and OR have equal precedence and group
 * to the right, and evaluation short-circuits left to right. A failed parse yields no tree, after
 * which nothing is accepted.
 */
#include "malvor/ExpressionCondition.h"

#include "malvor/BibleScholar.h"
#include "malvor/Malvor.h"

namespace {

// Deepest nesting of terms, and most terms, a condition may use.
constexpr int maxConditionDepth = 256;
constexpr int maxConditionTerms = 4096;

enum class TokenKind { And, Or, Not, Equals, NotEquals, Open, Close, Word, List, End, Error };

struct ConditionToken {
    TokenKind kind = TokenKind::End;
    std::vector<StringToken> values;
};

}  // namespace

// Each value carries whether it contains * or ?, so only those go through wildcardMatch; plain
// values compare as tokens.
struct ConditionValueList {
    std::vector<std::pair<StringToken, bool>> values;  // value, has wildcards

    // Produces e.g. "[a b ]" for values a and b, each followed by a space.
    std::string toString() const {
        std::string text = "[";
        for (const auto& value : values)
            text += value.first.text() + " ";
        return text + "]";
    }

    // An empty list matches nothing, so "x = []" never accepts and "x != []" always does.
    bool matches(StringToken attribute) const {
        for (const auto& [value, wildcards] : values) {
            if (wildcards ? wildcardMatch(value.text(), attribute.text()) : value == attribute)
                return true;
        }
        return false;
    }
};

struct ConditionTerm;

class ConditionNode {
public:
    enum Kind { And, Or, Single };
    Kind kind = Single;
    std::unique_ptr<ConditionNode> rest;
    std::unique_ptr<ConditionTerm> term;

    bool accepts(const StringAttribTable& attributes) const;
    std::string toString() const;
};

struct ConditionTerm {
    enum Kind { Equals, NotEquals, Present, Parenthesis, Not };
    Kind kind = Present;
    StringToken attribute;
    ConditionValueList values;
    std::unique_ptr<ConditionNode> expression;
    std::unique_ptr<ConditionTerm> operand;

    // Equals and NotEquals look the attribute's value up by id and match it against the list;
    // Present only asks that the table hold a nonzero id for it.
    bool accepts(const StringAttribTable& attributes) const {
        switch (kind) {
        case Equals:
            return values.matches(StringToken::fromId(attributes.get(attribute.id())));
        case NotEquals:
            return !values.matches(StringToken::fromId(attributes.get(attribute.id())));
        case Present:
            return attributes.get(attribute.id()) != 0;
        case Parenthesis:
            return expression->accepts(attributes);
        case Not:
            return !operand->accepts(attributes);
        }
        // Reached only for a kind outside the enumeration.
        return false;
    }

    std::string toString() const {
        switch (kind) {
        case Equals:
            return "(" + attribute.text() + " EQUALS " + values.toString() + ")";
        case NotEquals:
            return "(" + attribute.text() + " NOTEQUALS " + values.toString() + ")";
        case Present:
            return "(" + attribute.text() + ")";
        case Parenthesis:
            return " ( " + expression->toString() + " ) ";
        case Not:
            return "(NOT " + operand->toString() + ")";
        }
        return {};
    }
};

// Relies on the parser's rule that any node whose kind is And or Or has a rest. Example: "a & b |
// c" is the chain a(And), b(Or), c(Single); a false returns false, a and b true returns true, and
// a true with b false returns c's result, i.e. a AND (b OR c).
bool ConditionNode::accepts(const StringAttribTable& attributes) const {
    // The chain is walked in a loop so long chains need no deep recursion.
    const ConditionNode* node = this;
    for (;;) {
        const bool value = node->term->accepts(attributes);
        if (node->kind == Single)
            return value;
        if (node->kind == And && !value)
            return false;
        if (node->kind == Or && value)
            return true;
        node = node->rest.get();
    }
}

// Prints the right-grouped form, e.g. "((a) AND ((b) OR (c)))" for the chain a(And), b(Or), c.
std::string ConditionNode::toString() const {
    if (kind == Single)
        return term->toString();
    std::string text(1, '(');
    text += term->toString();
    text += kind == And ? " AND " : " OR ";
    text += rest->toString();
    text += ')';
    return text;
}

namespace {

class ConditionLexer {
public:
    ConditionLexer(Malvor& owner, const std::string& text) : m_scholar(owner, text) {}

    // Reads a token and holds it until next hands it over.
    const ConditionToken& peek() {
        if (!m_held) {
            m_lookAhead = read();
            m_held = true;
        }
        return m_lookAhead;
    }

    ConditionToken next() {
        peek();
        m_held = false;
        // The held token is moved out; m_held is already false, so the moved-from value is never
        // returned again.
        return std::move(m_lookAhead);
    }

private:
    ConditionToken read() {
        ConditionToken token;
        const std::string raw = m_scholar.next();
        // An empty scholar token marks the end of the text and yields an End token.
        if (raw.empty())
            return token;
        if (raw == "&" || raw == "|") {
            // A repeated "&" or "|" right after is consumed, so the doubled and single forms give
            // the same operator.
            if (m_scholar.peek() == raw)
                m_scholar.next();
            token.kind = raw == "&" ? TokenKind::And : TokenKind::Or;
        } else if (raw == "!") {
            token.kind = TokenKind::Not;
            // "!" followed by "=" becomes NotEquals; otherwise it is negation.
            if (m_scholar.peek() == "=") {
                m_scholar.next();
                token.kind = TokenKind::NotEquals;
            }
        } else if (raw == "=") {
            if (m_scholar.peek() == "=")
                m_scholar.next();
            token.kind = TokenKind::Equals;
        } else if (raw == "(") {
            token.kind = TokenKind::Open;
        } else if (raw == ")") {
            token.kind = TokenKind::Close;
        } else if (raw == "[") {
            token.kind = TokenKind::List;
            // Items up to "]" become the list's values and commas are skipped; reaching the end of
            // the text before "]" turns the token into Error.
            for (;;) {
                const std::string item = m_scholar.next();
                if (item.empty()) {
                    token.kind = TokenKind::Error;
                    break;
                }
                if (item == "]")
                    break;
                if (item != ",")
                    token.values.emplace_back(item);
            }
        } else {
            token.kind = TokenKind::Word;
            // Any other token is an attribute name or value, with its quotes removed.
            token.values.emplace_back(unquote(raw));
        }
        return token;
    }

    MyBibleScholar m_scholar;
    ConditionToken m_lookAhead;
    bool m_held = false;
};

class ConditionParser {
public:
    ConditionParser(Malvor& owner, const std::string& text) : m_lexer(owner, text) {}

    // expression: term [ (AND | OR) expression ]
    std::unique_ptr<ConditionNode> expression() {
        // The chain is built iteratively through tail rather than by recursion, so a long run of
        // AND/OR terms adds no stack depth.
        std::unique_ptr<ConditionNode> head;
        ConditionNode* tail = nullptr;
        for (;;) {
            auto node = std::make_unique<ConditionNode>();
            node->term = term();
            if (!node->term)
                return nullptr;
            ConditionNode* const added = node.get();
            if (tail)
                tail->rest = std::move(node);
            else
                head = std::move(node);
            tail = added;
            // The operator is stored on the node before it; a node keeps Single when no operator
            // follows, which ends the chain.
            const TokenKind kind = m_lexer.peek().kind;
            if (kind != TokenKind::And && kind != TokenKind::Or)
                return head;
            m_lexer.next();
            tail->kind = kind == TokenKind::And ? ConditionNode::And : ConditionNode::Or;
            // m_chain counts operators over the whole parse, including those inside parentheses,
            // so one text may join at most 4097 terms with AND/OR.
            if (++m_chain > maxConditionTerms)
                return nullptr;
        }
    }

private:
    std::unique_ptr<ConditionTerm> term() {
        // Each term nested after NOT or inside parentheses adds a level; more than 256 open at
        // once fails the parse.
        if (++m_depth > maxConditionDepth)
            return nullptr;
        std::unique_ptr<ConditionTerm> result = termBody();
        --m_depth;
        return result;
    }

    std::unique_ptr<ConditionTerm> termBody() {
        ConditionToken token = m_lexer.next();
        auto result = std::make_unique<ConditionTerm>();
        switch (token.kind) {
        case TokenKind::Not:
            result->kind = ConditionTerm::Not;
            result->operand = term();
            // A negation with no valid operand fails the whole term.
            return result->operand ? std::move(result) : nullptr;
        case TokenKind::Open:
            result->kind = ConditionTerm::Parenthesis;
            result->expression = expression();
            // A parenthesised expression must be followed by ")", which is consumed here.
            if (!result->expression || m_lexer.next().kind != TokenKind::Close)
                return nullptr;
            return result;
        case TokenKind::Word:
            break;
        default:
            return nullptr;
        }
        result->attribute = token.values.front();
        const TokenKind kind = m_lexer.peek().kind;
        // A bare attribute name is a presence test; the following token stays unread for the
        // caller.
        if (kind != TokenKind::Equals && kind != TokenKind::NotEquals) {
            result->kind = ConditionTerm::Present;
            return result;
        }
        m_lexer.next();
        result->kind = kind == TokenKind::Equals ? ConditionTerm::Equals : ConditionTerm::NotEquals;
        const ConditionToken values = m_lexer.next();
        // The right-hand side must be a single word or a bracketed list; a single word gives a
        // one-value list.
        if (values.kind != TokenKind::Word && values.kind != TokenKind::List)
            return nullptr;
        for (const StringToken value : values.values) {
            const std::string& text = value.text();
            const bool wildcards = text.find_first_of("*?") != std::string::npos;
            result->values.values.emplace_back(value, wildcards);
        }
        return result;
    }

    ConditionLexer m_lexer;
    int m_depth = 0;
    int m_chain = 0;
};

}  // namespace

// Backtracks to the most recent "*" on a mismatch.
bool wildcardMatch(const std::string& pattern, const std::string& text) {
    // "?" matches any one character and "*" any run, including none. Example: "a*c" against
    // "abbc": a matches, the star is recorded at text position 1, c fails against b twice and each
    // time the star absorbs one more character, then c matches the last character.
    size_t p = 0;
    size_t t = 0;
    size_t starPattern = std::string::npos;
    size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && pattern[p] == text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::string::npos) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "ab*" matches "ab".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

ExpressionCondition::ExpressionCondition(Malvor& owner) : m_owner(&owner) {}

ExpressionCondition::ExpressionCondition(const ExpressionCondition& other) = default;

ExpressionCondition& ExpressionCondition::operator=(const ExpressionCondition& other) = default;

ExpressionCondition::~ExpressionCondition() = default;

bool ExpressionCondition::parse(const std::string& text, Malvor* owner) {
    // The old tree is dropped first, so after a failed parse accepts returns false and toString an
    // empty string.
    m_tree.reset();
    // An owner passed in overrides the one given at construction, for this parse only.
    ConditionParser parser(owner ? *owner : *m_owner, text);
    std::unique_ptr<ConditionNode> tree = parser.expression();
    if (!tree)
        return false;
    m_tree = std::move(tree);
    return true;
}

bool ExpressionCondition::accepts(const StringAttribTable& attributes) const {
    return m_tree && m_tree->accepts(attributes);
}

std::string ExpressionCondition::toString() const {
    return m_tree ? m_tree->toString() : std::string();
}
