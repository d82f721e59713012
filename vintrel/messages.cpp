// Every message box text of the decoder, one for each outcome of its commands.
#include "messages.h"

#include <QStringList>

namespace vintrel {

// Each failing outcome maps to a title and a fixed text that ends with subject, so a caller passes
// only the part that varies.
Message messageFor(Outcome outcome, const QString& subject) {
    switch (outcome) {
        case Outcome::Done:
            break;
        case Outcome::LineLengthRefused:
            return {QStringLiteral("Ошибка ввода"), QStringLiteral("Введено:\n") + subject};
        case Outcome::TableNotSavable:
            return {
                QStringLiteral("Ошибка"),
                QStringLiteral("Набор не сохранён: эти записи не прочитались бы из файла такими же "
                               "(перевод строки, коды 10 и 13, вместе с другими символами; "
                               "\"[10]\" в записи 10 или \"[13]\" в записи 13; нулевой байт).\nЗаписи: ") +
                    subject};
        // Both create failures share one text; the file name in subject tells the table from the
        // output.
        case Outcome::CannotCreateTable:
        case Outcome::CannotCreateOutput:
            return {QStringLiteral("Ошибка"), QStringLiteral("Ошибка создания файла\n") + subject};
        case Outcome::CannotReadTable:
            return {QStringLiteral("Ошибка"), QStringLiteral("Ошибка чтения\n") + subject};
        case Outcome::CannotReadText:
            return {QStringLiteral("error"), QStringLiteral("Error reading\n") + subject};
        case Outcome::OutputIsInput:
            return {QStringLiteral("Ошибка"), QStringLiteral("Вывод совпадает с входным файлом\n") + subject};
    }
    // Done breaks out of the switch to here, as does any value no case names, giving an empty
    // title and text.
    return {};
}

// Each number is appended in order and joined with ", ": {10, 200} gives "10, 200", one entry
// gives no separator, and an empty vector gives an empty string.
QString entryNumbers(const std::vector<int>& entries) {
    QStringList numbers;
    for (int entry : entries) {
        numbers << QString::number(entry);
    }
    return numbers.join(QStringLiteral(", "));
}

}  // namespace vintrel
