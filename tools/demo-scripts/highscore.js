// The demo game's script in JScript: the same as highscore.vbs.
var pd, fso, scoreFile, hits = 0, best = 0;

function StartUp() {
    fso = new ActiveXObject("Scripting.FileSystemObject");
    var home = new ActiveXObject("WScript.Shell").ExpandEnvironmentStrings("%ZINDO_HOME%");
    scoreFile = fso.BuildPath(home, "ZNDVideos\\ScriptGame\\highscore.txt");
    if (fso.FileExists(scoreFile)) {
        var f = fso.OpenTextFile(scoreFile, 1);
        if (!f.AtEndOfStream) best = parseInt(f.ReadLine(), 10);
        f.Close();
    }
    pd = new ActiveXObject("ZindoPlayer.PinDisplay");
    pd.B2SInit("", "ScriptGame");
    pd.LabelInit(2);
    pd.LabelNew(2, "score", "DejaVu Sans", 12, 0x00FFFF, 0, 1, 0, 0, 6, 0, 1);
    show();
}

function GetEvent(kind, number, value) {
    if (kind == "W" && number == 25 && value == 1) {
        hits++;
        if (hits > best) {
            best = hits;
            saveBest();
        }
        show();
    }
}

function saveBest() {
    var f = fso.CreateTextFile(scoreFile, true);
    f.WriteLine(best);
    f.Close();
}

function show() { pd.LabelSet(2, "score", "HITS " + hits + "   BEST " + best, 1, ""); }

function ZnDClose() { saveBest(); }
