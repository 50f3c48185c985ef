// SPDX-License-Identifier: AGPL-3.0-or-later
// The reader's benchmarks: runs the named measurements on the books made by bench/make-books and
// prints medians over interleaved rounds and the ratios measured in the same rounds.
//
//   sorin-bench [--books DIR] [--runs N] MEASUREMENT...
//
// MEASUREMENT: open, first-page, render, threads, children (the rendering layer), startup, memory, turns
// (the real interface in an offscreen window), or engine (the first four); render-pages renders
// --count pages of --book from --first, for counting instructions. bench/run calls it.

#include "bench_support.h"
#include "engine_benchmarks.h"
#include "scene_benchmarks.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include <ctime>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using namespace sorin::bench;

int main(int argc, char *argv[])
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const qint64 mainNs = qint64(start.tv_sec) * 1000000000 + start.tv_nsec;

    // What the host program sets: the interface writes no caches to disk.
    qputenv("QML_DISABLE_DISK_CACHE", "1");
    qputenv("QT_DISABLE_SHADER_DISK_CACHE", "1");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Benchmarks of the Sorin reader."_s);
    parser.addHelpOption();
    parser.addOptions({
            {u"books"_s, u"The folder bench/make-books filled."_s, u"dir"_s,
             QDir::homePath() + u"/.cache/sorin-bench"_s},
            {u"runs"_s, u"Interleaved rounds per measurement."_s, u"n"_s, u"9"_s},
            {u"pages"_s, u"memory: pages to turn through."_s, u"n"_s, u"1000"_s},
            {u"rate"_s, u"turns: page turns per second (0: each as soon as a frame is drawn)."_s,
             u"n"_s, u"1"_s},
            {u"turns"_s, u"turns: how many page turns."_s, u"n"_s, u"40"_s},
            {u"book"_s, u"render-pages: the book."_s, u"file"_s},
            {u"first"_s, u"render-pages: the first page."_s, u"n"_s, u"1"_s},
            {u"count"_s, u"render-pages: how many pages."_s, u"n"_s, u"1"_s},
            {u"layout"_s, u"memory, turns: touch (single-page strip) or spread (wheel paging)."_s,
             u"name"_s, u"touch"_s},
    });
    parser.addPositionalArgument(
            u"measurement"_s,
            u"open, first-page, render, threads, children, engine, startup, memory, turns"_s);
    parser.process(app);

    Options options;
    options.books.dir = parser.value(u"books"_s);
    options.runs = std::max(1, parser.value(u"runs"_s).toInt());
    if (!qEnvironmentVariableIsEmpty("XDG_CACHE_HOME") && !parser.isSet(u"books"_s))
        options.books.dir = qEnvironmentVariable("XDG_CACHE_HOME") + u"/sorin-bench"_s;

    SceneOptions scene;
    scene.pages = parser.value(u"pages"_s).toInt();
    scene.rate = parser.value(u"rate"_s).toDouble();
    scene.turns = parser.value(u"turns"_s).toInt();
    scene.spread = parser.value(u"layout"_s) == u"spread";

    int status = 0;
    const std::map<QString, std::function<void()>> measurements{
            {u"open"_s, [&] { benchOpen(options); }},
            {u"first-page"_s, [&] { benchFirstPage(options); }},
            {u"render"_s, [&] { benchRender(options); }},
            {u"threads"_s, [&] { benchThreads(options); }},
            {u"children"_s, [&] { benchChildren(options); }},
            {u"engine"_s,
             [&] {
                 benchOpen(options);
                 benchFirstPage(options);
                 benchRender(options);
                 benchThreads(options);
             }},
            {u"startup"_s, [&] { benchStartup(options, scene); }},
            {u"memory"_s, [&] { benchMemory(options, scene); }},
            {u"turns"_s, [&] { benchTurns(options, scene); }},
            {u"render-pages"_s,
             [&] {
                 status = renderPages(parser.value(u"book"_s), parser.value(u"first"_s).toInt(),
                                      parser.value(u"count"_s).toInt());
             }},
            // The fresh processes that startup and memory start.
            {u"startup-child"_s, [&] { status = startupChild(options, mainNs); }},
            {u"memory-child"_s, [&] { status = memoryChild(options, scene); }},
    };
    const QStringList names = parser.positionalArguments();
    if (names.isEmpty())
        parser.showHelp(2);
    for (const QString &name : names) {
        if (!measurements.contains(name)) {
            say(u"unknown measurement: %1"_s.arg(name));
            return 2;
        }
    }
    if (!options.books.check())
        return 1;
    for (const QString &name : names)
        measurements.at(name)();
    return status;
}
