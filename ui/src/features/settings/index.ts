export { PrerequisiteChecker } from "./prerequisite-check";
export { blocking_problems, problem_text, problems_text, login_problem_text, type Problem, type Fix } from "./prerequisites";
export { check_repo, expand_home, init_repo, init_error_text, type RepoCheck } from "./repo-check";
