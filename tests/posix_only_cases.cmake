# Read by ctest in the web build, after the cases are listed: the cases that test what only a
# real POSIX system has (locks between processes, FIFOs, signals, hard links, sparse files of
# gibibytes, permissions that hold against root), which Emscripten's in-memory files do not
# model. They stay registered and labelled; the web test preset leaves the label out.
set(zentrax_posix_only_cases
  FileIoTest.ReadersShareAFileAndAWriterHasItAlone
  RomFileTest.ReportsWhyAFileCannotBeRead
  RomFileTest.AFileOfTwoGibibytesIsRefusedWithoutReadingIt
  RomFileTest.AFileLockedByAnotherProcessIsBusy
  RomFileTest.HoldsItsLockUntilClosed
  RomLocks.ParallelReadersAllSucceedAndAWriterIsRefusedWhileOneReads
  OutputFile.EachKindOfTargetIsWrittenOrRefusedAsItShouldBe
  OutputFile.AFifoWithAReaderGetsTheBytes
  OutputFile.ASignalRemovesTheTemporaryFile
  PosixFileIo.AJournalPathHoldingAnythingButAFileIsRefusedWithoutBlocking
  Session.AFileFarLargerThanAnyDumpIsRefusedUnread
  Session.OutputTargetsOfTheSaveDialogs
  FileIoTest.AnExclusiveReaderHasTheFileAlone
  Session.ALoadWhileAnotherProgramHasTheFileOpenCannotReadIt
  FileIdentityCases.HistoryAndUndoFollowTheFileNotItsName
  PosixFileIdentity.IsTheVolumesOwnIdTheInodeAndTheBirthTime
  PosixFileIdentity.OnFatAFileIsItsPathWithinTheVolumeAndItsBirth
)
set_tests_properties(${zentrax_posix_only_cases} PROPERTIES LABELS posix_only)
