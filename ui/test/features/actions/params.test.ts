import { describe, expect, it } from "vitest";
import {
  asks_for_params,
  initial_typed,
  missing_params,
  param_values,
  params_refusal,
  substitute_vars,
} from "../../../src/features/actions/params";
import type { Action } from "../../../src/store/projects";

const deploy = (params: unknown[]): Action => ({ kind: "command", name: "Deploy", command: "deploy $Env", params } as Action);

describe("param values", () => {
  it.each([
    ["typed text, trimmed", { name: "Version", default: "1.0" }, { Version: " 2.0 " }, "2.0"],
    ["a cleared field runs the default", { name: "Version", default: "1.0" }, { Version: "  " }, "1.0"],
    ["nothing typed, no default", { name: "Version" }, {}, ""],
    // The assistant's tools store a default as given: any JSON value.
    ["a number default becomes its digits", { name: "Port", default: 8080 }, {}, "8080"],
    ["a null default is absent", { name: "Port", default: null }, {}, ""],
    ["an object default is its compact JSON", { name: "Opts", default: { a: [1, 2] } }, {}, '{"a":[1,2]}'],
    ["a boolean default", { name: "Dry", default: true }, {}, "true"],
  ])("%s", (_what, param, typed, value) => {
    expect(param_values(deploy([param]), typed)[param.name]).toBe(value);
  });

  it("two rows under one name are one param, and the form starts from the defaults as text", () => {
    const action = deploy([{ name: "Env", default: "staging" }, { name: "Env" }, { name: "Port", default: 80 }]);
    expect(initial_typed(action)).toEqual({ Env: "staging", Port: "80" });
    expect(missing_params(deploy([{ name: "Env" }, { name: "Env" }]), {})).toEqual(["Env"]);
  });

  it("only command and prompt actions with params ask for them", () => {
    expect(asks_for_params(deploy([{ name: "Env" }]))).toBe(true);
    expect(asks_for_params(deploy([]))).toBe(false);
    expect(asks_for_params({ name: "Ship", merge: "main", params: [{ name: "Env" }] })).toBe(false);
  });
});

describe("params refusal", () => {
  it.each([
    ["one name", [{ name: "Suite" }], "Deploy asks for Suite, and nothing filled it in. Nobody types on a column's arrival, so give it a default on the Actions tab or press the button yourself."],
    [
      "several names",
      [{ name: "Env" }, { name: "Version" }],
      "Deploy asks for Env and Version, and nothing filled them in. Nobody types on a column's arrival, so give them defaults on the Actions tab or press the button yourself.",
    ],
    ["defaults fill them", [{ name: "Env", default: "prod" }], undefined],
  ])("%s", (_what, params, text) => {
    expect(params_refusal(deploy(params), {})).toBe(text);
  });

  it("a run from the form goes ahead with empty values; a merge never asks", () => {
    expect(params_refusal(deploy([{ name: "Env" }]), { Env: "" })).toBeUndefined();
    expect(params_refusal({ name: "Ship", merge: "main", params: [{ name: "Env" }] }, {})).toBeUndefined();
  });
});

describe("substitute_vars", () => {
  it.each([
    ["Release $Version now, not ${Version}x or $Other", { Version: "2.0" }, "Release 2.0 now, not 2.0x or $Other"],
    ["$Versionx is another name", { Version: "2.0" }, "$Versionx is another name"],
    ["an empty value replaces too: [$A]", { A: "" }, "an empty value replaces too: []"],
    ["a lone $ and ${ stay: $ ${ $-x", { x: "1" }, "a lone $ and ${ stay: $ ${ $-x"],
    ["${A}${B}$A_1", { A: "a", B: "b", A_1: "c" }, "abc"],
  ])("%s", (text, table, result) => {
    expect(substitute_vars(text, table)).toBe(result);
  });
});
