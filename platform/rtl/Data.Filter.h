#pragma once
// The filter expressions of data sets that hold their records in memory.
//
// An expression compares fields with values: `Qty > 2`, `Name = 'Elma'`, `[Unit Price] <= 1.5`,
// joined by AND and OR (AND binds tighter) and grouped in parentheses. The operators are =, <>,
// <, >, <=, >=; a value is a text in single or double quotes (a quote doubled stands for itself),
// a number, or True/False. A field name is an identifier or any text in square brackets. A text
// compared with = or <> that ends in '*' matches every text that begins with the rest, unless
// partial compare is off. A null field value matches no comparison. Letter case of texts counts
// unless the case-insensitive option is set; keywords and field names ignore it.
//
// The expression is read and evaluated here against the records in memory; it never becomes
// the text of a statement sent to a database.

#include "Data.DB.h"

#include <functional>
#include <memory>
#include <vector>

class TDataFilter {
public:
    // Reads an expression; an empty or blank text is the filter that lets every record through.
    // Raises EDatabaseError naming the position for text that is not an expression.
    static TDataFilter Parse(const QString &text);

    // Ties the field names to the data set's fields and converts each value to its field's kind.
    // Raises EDatabaseError for a field the data set does not have, EConvertError for a value
    // that does not fit its field.
    void Bind(const TDataSet &dataSet, TFilterOptions options);
    bool IsEmpty() const { return m_nodes.empty(); }
    // Whether the record whose field values valueOf gives (by field index) passes.
    bool Matches(const std::function<const QVariant &(int)> &valueOf) const;

private:
    enum class TOp { Eq, Ne, Lt, Gt, Le, Ge, And, Or };
    struct TNode {
        TOp Op = TOp::Eq;
        std::vector<int> Operands; // And / Or: node indexes
        QString FieldName;         // comparisons
        QVariant Literal;          // as written: a QString, a double or a bool
        int Field = -1;            // bound
        TFieldFamily Family = TFieldFamily::Text;
        QVariant Value;            // bound: in the field's family (texts folded when caseless)
        bool Prefix = false;       // bound: a text ending in '*' under = or <>
    };
    class TParser;
    bool Eval(int node, const std::function<const QVariant &(int)> &valueOf) const;

    std::vector<TNode> m_nodes;
    int m_root = -1;
    bool m_caseless = false;
};
