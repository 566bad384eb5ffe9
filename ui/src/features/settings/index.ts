export { PrerequisiteChecker } from "./prerequisite-check";
export { blocking_problems, problem_text, problems_text, login_problem_text, type Problem, type Fix } from "./prerequisites";
