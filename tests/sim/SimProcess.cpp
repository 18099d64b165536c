/*
 * Helpers the simulator tests share: running the built simulator to its end, parsing pose lines
 * into PoseLine records, and polling a pose file until a wanted line appears.
 */
#include "tests/sim/SimProcess.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Twenty seconds for a run; awaitPose waits half of it.
constexpr int patienceMs = 20000;

} // namespace

SimRun runSim(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral(BASESTATION_SIM_PROGRAM), arguments);
    const bool ended = process.waitForFinished(patienceMs);
    EXPECT_TRUE(ended) << "basestation-sim did not end";
    // A run that did not end is killed, and whatever it printed by then is still returned.
    if (!ended)
        process.kill();
    return {process.exitStatus(), process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

std::vector<PoseLine> poseLines(const QString &text)
{
    std::vector<PoseLine> lines;
    // Empty lines are skipped; every other line must split on single spaces into five fields, else
    // the test fails and the line is dropped. For example, "2.000 1.700 2.812 7 moving" gives time
    // 2, x 1.7, y 2.812, code 7 and state moving.
    for (const QString &line : text.split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ');
        EXPECT_EQ(fields.size(), 5) << line.toStdString();
        if (fields.size() == 5)
            lines.push_back({fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble(), fields[3], fields[4]});
    }
    return lines;
}

std::vector<PoseLine> poseFile(const QString &path)
{
    QFile file(path);
    // A file that is not there yet reads as no lines, so pollers simply try again.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return poseLines(QString::fromUtf8(file.readAll()));
}

bool awaitPose(const QString &path, const QString &code, const QString &state)
{
    // Re-reads the whole file at each poll and accepts a match on any line, not only the last.
    return QTest::qWaitFor(
        [&] {
            for (const PoseLine &line : poseFile(path))
                if (line.code == code && line.state == state)
                    return true;
            return false;
        },
        patienceMs / 2);
}
