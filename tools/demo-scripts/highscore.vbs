' The demo game's script: counts hits of switch W25, keeps the best count in a file of the game
' folder (so it survives a restart) and shows both in a label on screen 2.
Option Explicit
Dim pd, fso, scoreFile, hits, best

Sub StartUp
    Dim home, f
    Set fso = CreateObject("Scripting.FileSystemObject")
    home = CreateObject("WScript.Shell").ExpandEnvironmentStrings("%ZINDO_HOME%")
    scoreFile = fso.BuildPath(home, "ZNDVideos\ScriptGame\highscore.txt")
    hits = 0
    best = 0
    If fso.FileExists(scoreFile) Then
        Set f = fso.OpenTextFile(scoreFile, 1)
        If Not f.AtEndOfStream Then best = CLng(f.ReadLine)
        f.Close
    End If
    Set pd = CreateObject("ZindoPlayer.PinDisplay")
    pd.B2SInit "", "ScriptGame"
    pd.LabelInit 2
    pd.LabelNew 2, "score", "DejaVu Sans", 12, RGB(255, 255, 0), 0, 1, 0, 0, 6, 0, 1
    Show
End Sub

Sub GetEvent(kind, number, value)
    If kind = "W" And number = 25 And value = 1 Then
        hits = hits + 1
        If hits > best Then
            best = hits
            SaveBest
        End If
        Show
    End If
End Sub

Sub SaveBest
    Dim f
    Set f = fso.CreateTextFile(scoreFile, True)
    f.WriteLine best
    f.Close
End Sub

Sub Show
    pd.LabelSet 2, "score", "HITS " & hits & "   BEST " & best, 1, ""
End Sub

Sub ZnDClose
    SaveBest
End Sub
