/*
 * Checks and converts the arguments, lets a local QCommandLineParser read them, then copies the
 * findings into a result without Qt types. Entry i of options, of qtOptions and of the result's
 * values belong together, so their order must stay the same. A failed conversion or parse returns
 * early with only error set.
 */
#include "platform/qt/QtArgumentParser.h"
#include <QCommandLineParser>
#include <QStringList>

ParsedArguments QtArgumentParser::Parse(std::span<const ProgramOption> options,
                                        const std::vector<std::string>& arguments) const {
    ParsedArguments parsed;
    // The parser reads the first argument as the program's name.
    QStringList list{QStringLiteral("kvtw")};
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const QByteArray bytes(arguments[i].data(), qsizetype(arguments[i].size()));
        const QString text = QString::fromUtf8(bytes);
        // Invalid bytes decode to U+FFFD, which encodes back differently, so the round trip
        // exposes them: a lone byte FF returns as EF BF BD.
        if (text.toUtf8() != bytes) {
            parsed.error = "argument " + std::to_string(i + 1) + " is not text in UTF-8";
            return parsed;
        }
        list.append(text);
    }

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    std::vector<QCommandLineOption> qtOptions;
    qtOptions.reserve(options.size());
    for (const ProgramOption& option : options) {
        QStringList names;
        for (const std::string& name : option.names)
            names.append(QString::fromStdString(name));
        qtOptions.emplace_back(names, QString::fromStdString(option.description),
                               QString::fromStdString(option.valueName));
        parser.addOption(qtOptions.back());
    }
    if (!parser.parse(list)) {
        parsed.error = parser.errorText().toStdString();
        return parsed;
    }
    // Sized only once parsing succeeded: an option not given keeps an empty list, but after an
    // error there is no entry to index.
    parsed.values.resize(options.size());
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (!parser.isSet(qtOptions[i])) continue;
        // A flag carries no value, so each use adds an empty string and the list's size is the
        // count: -v -v gives two.
        if (options[i].valueName.empty()) {
            // How often a flag was given: its names among those found.
            for (const QString& found : parser.optionNames())
                if (qtOptions[i].names().contains(found)) parsed.values[i].emplace_back();
            if (parsed.values[i].empty()) parsed.values[i].emplace_back();
        } else {
            for (const QString& value : parser.values(qtOptions[i]))
                parsed.values[i].push_back(value.toStdString());
        }
    }
    for (const QString& argument : parser.positionalArguments())
        parsed.positional.push_back(argument.toStdString());
    return parsed;
}
