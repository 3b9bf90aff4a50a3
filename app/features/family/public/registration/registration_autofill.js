(function () {
    try {
        var payload = __KESTROVA_AUTOFILL_PAYLOAD__;
        var parent = payload && payload.parent && typeof payload.parent === 'object' ? payload.parent : {};
        var students = payload && Array.isArray(payload.students) ? payload.students : [];
        var filled = 0;
        var attempted = 0;

        function normalise(value) {
            return value === undefined || value === null ? '' : String(value).trim();
        }
        // An attribute value as a quoted CSS string: no name can end the selector early.
        function quoted(value) {
            return '"' + String(value).replace(/\\/g, '\\\\').replace(/"/g, '\\"') + '"';
        }
        function findField(candidates) {
            for (var c = 0; c < candidates.length; c++) {
                var name = quoted(candidates[c]);
                var selectors = ['input[name=' + name + ']', 'input[id=' + name + ']', 'textarea[name=' + name + ']',
                                 'textarea[id=' + name + ']', 'input[data-field=' + name + ']', 'input[data-name=' + name + ']'];
                for (var s = 0; s < selectors.length; s++) {
                    var element = document.querySelector(selectors[s]);
                    if (element)
                        return element;
                }
            }
            return null;
        }
        function fill(candidates, value) {
            var text = normalise(value);
            if (!text)
                return;
            attempted += 1;
            var field = findField(candidates);
            if (!field)
                return;
            field.focus();
            field.value = text;
            ['input', 'change', 'blur'].forEach(function (type) {
                field.dispatchEvent(new Event(type, { bubbles: true }));
            });
            filled += 1;
        }
        function numbered(names, i, k) {
            return names.map(function (name) {
                return name.split('{i}').join(String(i)).split('{k}').join(String(k));
            });
        }

        fill(['parent_name', 'guardian_name', 'first_name', 'firstname', 'name'], parent.name);
        fill(['parent_surname', 'guardian_surname', 'last_name', 'lastname', 'surname'], parent.surname);
        fill(['email', 'parent_email', 'guardian_email'], parent.email);
        fill(['confirm_email', 'email_confirm', 'confirmEmail'],
             normalise(parent.confirmEmail) ? parent.confirmEmail : parent.email);
        fill(['phone', 'phone_number', 'mobile', 'contact_number'], parent.phoneNumber);

        for (var k = 0; k < students.length; k++) {
            var student = students[k] || {};
            var i = k + 1;
            fill(numbered(['student_{i}_name', 'student_name_{i}', 'student{i}Name', 'child_{i}_name', 'child_name_{i}',
                           'player_{i}_name', 'students[{k}][name]', 'student_name', 'child_name', 'player_name'], i, k),
                 student.name);
            fill(numbered(['student_{i}_surname', 'student_surname_{i}', 'student{i}Surname', 'child_{i}_surname',
                           'child_surname_{i}', 'player_{i}_surname', 'students[{k}][surname]', 'student_surname',
                           'child_surname', 'player_surname'], i, k),
                 student.surname);
            fill(numbered(['student_{i}_label', 'student_label_{i}', 'player_{i}_label', 'students[{k}][playerLabel]',
                           'student_label', 'player_label'], i, k),
                 student.playerLabel);
        }
        return JSON.stringify({ filledFields: filled, attemptedFields: attempted, studentCount: students.length });
    } catch (error) {
        return null;
    }
})();
