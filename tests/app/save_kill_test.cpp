// Fault injection: a process saving a large document is killed (SIGKILL) at
// random moments; the file it was replacing must always be whole, holding
// either the old document or, when the save had finished, the new one, and
// no temporary file may be left in the folder.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

class SaveKillTest : public QObject {
  Q_OBJECT

  // The variant the file holds, or -1 (damaged) after the check's diagnostic.
  static int VariantIn(const QString& file) {
    QProcess check;
    check.start(ZZ_SAVE_CHILD, {"check", file});
    if (!check.waitForFinished(120000) || check.exitStatus() != QProcess::NormalExit) return -2;
    if (check.exitCode() != 0) {
      qWarning() << "check:" << check.exitCode() << check.readAllStandardError();
      return -1;
    }
    return check.readAllStandardOutput().trimmed().toInt();
  }

  static bool WriteVariant(const QString& file, int variant, QProcess& p) {
    p.start(ZZ_SAVE_CHILD, {"write", file, QString::number(variant)});
    return p.waitForStarted() && p.waitForReadyRead(120000) && p.readLine().trimmed() == "saving";
  }

 private slots:
  void killedSavesLeaveTheOldFileWhole() {
    QTemporaryDir dir;
    const QString old = dir.filePath("old.daz"), target = dir.filePath("doc.daz");
    {
      QProcess p;
      QVERIFY(WriteVariant(old, 0, p));
      QVERIFY(p.waitForFinished(120000));
      QCOMPARE(p.exitCode(), 0);
    }
    QCOMPARE(VariantIn(old), 0);
    // How long one save of the new document takes, to spread the kills over it.
    qint64 saveMs = 0;
    {
      QFile::copy(old, target);
      QProcess p;
      QVERIFY(WriteVariant(target, 1, p));
      QElapsedTimer clock;
      clock.start();
      QVERIFY(p.waitForFinished(120000));
      saveMs = clock.elapsed();
      QCOMPARE(p.exitCode(), 0);
      QCOMPARE(VariantIn(target), 1);
    }
    int keptOld = 0;
    for (int round = 0; round < 20; ++round) {
      QFile::remove(target);
      QVERIFY(QFile::copy(old, target));
      QProcess p;
      QVERIFY(WriteVariant(target, 1, p));
      const qint64 wait = QRandomGenerator::global()->bounded(saveMs + saveMs / 5 + 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(wait));
      p.kill();
      QVERIFY(p.waitForFinished(30000));
      const bool finished = p.exitStatus() == QProcess::NormalExit;
      const int v = VariantIn(target);
      QVERIFY2(v == 0 || v == 1, qPrintable(QString("round %1: the file is damaged").arg(round)));
      if (finished) QCOMPARE(v, 1);
      keptOld += v == 0;
      const QStringList left =
          QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
      QVERIFY2(left == QStringList({"doc.daz", "old.daz"}),
               qPrintable(QString("round %1 left %2").arg(round).arg(left.join(", "))));
    }
    qInfo("%d of 20 kills landed before the new file was in place", keptOld);
  }
};

QTEST_GUILESS_MAIN(SaveKillTest)
#include "save_kill_test.moc"
