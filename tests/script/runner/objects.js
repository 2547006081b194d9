// zindo-script runs JScript with WScript and the objects scripts create.
WScript.Echo("args", WScript.Arguments.length);
var d = new ActiveXObject("Scripting.Dictionary");
d.Add("b", 2);
d.Add("a", 1);
var keys = [];
for (var e = new Enumerator(d); !e.atEnd(); e.moveNext()) keys.push(e.item());
WScript.Echo(keys.join(" "), d.Count, d.Item("a"), new VBArray(d.Items()).toArray().join("+"));
var fso = new ActiveXObject("Scripting.FileSystemObject");
var sh = new ActiveXObject("WScript.Shell");
var path = fso.BuildPath(sh.ExpandEnvironmentStrings("%ZINDO_RUNTIME_DIR%"), "runner-js.txt");
var f = fso.CreateTextFile(path, true);
f.WriteLine("one");
f.Write("two");
f.Close();
f = fso.OpenTextFile(path, 1);
var lines = [];
while (!f.AtEndOfStream) lines.push(f.ReadLine());
f.Close();
fso.DeleteFile(path);
WScript.Echo(lines.join("|"), fso.FileExists(path));
try {
    new ActiveXObject("No.Such.Object");
} catch (err) {
    WScript.Echo("error", err.number & 0xFFFF, err.description);
}
WScript.StdOut.Write("no line end");
WScript.Echo("");
WScript.Quit(0);
WScript.Echo("never");
