#include "browse/ExtractionFields.h"

#include "store/Statement.h"

#include <QByteArray>
#include <numeric>
#include <string>
#include <string_view>

namespace hmr {
namespace {

std::string_view utf8Of(const Statement& query, int column)
{
    return column < 0 ? std::string_view() : query.utf8View(column);
}

} // namespace

FieldColumns FieldColumnsOf(const Statement& query)
{
    FieldColumns columns;
    columns.fill(-1);
    const int count = query.columnCount();
    for (int i = 0; i < count; ++i) {
        const QString name = query.columnName(i);
        if (name.isNull())
            continue;
        const QByteArray field = name.toUtf8().toUpper();
        for (const ExtractionColumnInfo& column : ExtractionColumns) {
            int& slot = columns[std::size_t(column.column)];
            if (slot < 0 &&
                std::string_view(field.constData(), std::size_t(field.size())) == column.field)
                slot = i;
        }
    }
    return columns;
}

QString SelectedFields()
{
    QString fields;
    for (const ExtractionColumnInfo& column : ExtractionColumns) {
        if (!fields.isEmpty())
            fields += QStringLiteral(", ");
        fields += QLatin1StringView(column.field.data(), qsizetype(column.field.size()));
    }
    return fields;
}

FieldColumns SelectedFieldColumns()
{
    FieldColumns columns;
    std::iota(columns.begin(), columns.end(), 0);
    return columns;
}

void AppendExtractionRow(const Statement& query, const FieldColumns& columns, ExtractionRows& rows)
{
    const auto at = [&columns](ExtractionColumn column) { return columns[std::size_t(column)]; };
    ExtractionRows::Fields fields;
    // The category's text is read first: reading LNO as a number could
    // convert the column that holds it.
    fields.category = utf8Of(query, at(CategoryColumn));
    fields.number = at(NumberColumn) < 0 ? 0 : qint32(query.int64(at(NumberColumn)));
    fields.title = utf8Of(query, at(TitleColumn));
    fields.user = utf8Of(query, at(UserColumn));
    std::string date;
    if (at(DateColumn) >= 0 && !query.isNull(at(DateColumn))) {
        date = ListDateText(utf8Of(query, at(DateColumn)));
        fields.date = date;
    }
    if (at(ResColumn) >= 0 && !query.isNull(at(ResColumn)))
        fields.res = query.int64(at(ResColumn));
    rows.append(fields);
}

} // namespace hmr
