// The JScript habits of game scripts on top of ECMAScript. Evaluated once per engine; returns
// the host's helpers: `wrap` makes the script's view of a host object handle, `invoke` calls a
// script function and reports whatever it throws (an Error or any other value). `catalog`
// creates objects by ProgID.
(function (global, catalog) {
    "use strict";
    function wrap(handle, members) {
        var o = {};
        Object.defineProperty(o, "__handle", { value: handle });
        members.forEach(function (m) {
            if (m.kind === "method" || m.indexed) {
                o[m.name] = function () { return handle.call(m.name, Array.prototype.slice.call(arguments)); };
            } else {
                Object.defineProperty(o, m.name, {
                    get: function () { return handle.call(m.name, []); },
                    set: m.settable ? function (v) { handle.put(m.name, [], v); } : undefined,
                    enumerable: true
                });
            }
        });
        return o;
    }
    global.ActiveXObject = function ActiveXObject(progId) { return catalog.create(String(progId)); };
    function itemsOf(c) {
        if (c === undefined || c === null) return [];
        if (Array.isArray(c)) return c;
        if (c instanceof global.VBArray) return c.toArray();
        if (c.__handle) return c.__handle.elements();
        throw new TypeError("Object is not a collection");
    }
    global.Enumerator = function Enumerator(c) {
        var items = itemsOf(c), i = 0;
        this.atEnd = function () { return i >= items.length; };
        this.item = function () { return i < items.length ? items[i] : undefined; };
        this.moveNext = function () { if (i < items.length) i++; };
        this.moveFirst = function () { i = 0; };
    };
    global.VBArray = function VBArray(a) {
        var items = Array.isArray(a) ? a : itemsOf(a);
        this.toArray = function () { return items.slice(); };
        this.ubound = function () { return items.length - 1; };
        this.lbound = function () { return 0; };
        this.getItem = function (i) { return items[i]; };
        this.dimensions = function () { return 1; };
    };
    function invoke(f, args) {
        try {
            return { ok: true, value: f.apply(global, args) };
        } catch (e) {
            return { ok: false, error: e };
        }
    }
    return { wrap: wrap, invoke: invoke };
})
