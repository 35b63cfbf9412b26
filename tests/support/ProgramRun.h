// The program itself run to its end for a test: its exit code and what it printed.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <string>

namespace casewright::testing {

struct Ran {
    int Code = -1;  // -1 when it did not end normally
    std::string Out, Err;
};

// Runs `program` with `parameters` in `directory` (the test's own when empty) with `environment`.
inline Ran RunToEnd(const QString& program, const QStringList& parameters, const QString& directory,
                    const QProcessEnvironment& environment) {
    QProcess process;
    if (!directory.isEmpty()) process.setWorkingDirectory(directory);
    process.setProcessEnvironment(environment);
    process.start(program, parameters);
    EXPECT_TRUE(process.waitForFinished(60000));
    Ran ran;
    ran.Out = process.readAllStandardOutput().toStdString();
    ran.Err = process.readAllStandardError().toStdString();
    ran.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return ran;
}

}  // namespace casewright::testing
